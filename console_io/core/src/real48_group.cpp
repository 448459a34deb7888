// The group of real48 values: its lanes, the choice of the kernels, the scalar kernels, and the
// failures of lanes.
#include "console_io/real48_group.hpp"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "console_io/detail/lane_failures.hpp"

namespace console_io {
namespace detail {
namespace {

// The record that lanes_failed writes to on this thread. Null means that no lane_failures_noted is
// open, and then a failure is raised instead of noted.
thread_local lane_failures* noted_in = nullptr;

// Each field sits in a 64-bit lane of its own array, so the exponent and sign are narrowed here
// and widened again by set_lane. Nothing checks i, which must stay below group_capacity.
unpacked lane(const group_lanes& g, std::size_t i) noexcept {
  return {g.significand[i], static_cast<std::int32_t>(g.exponent[i]),
          static_cast<std::uint32_t>(g.negative[i])};
}
void set_lane(group_lanes& g, std::size_t i, unpacked u) noexcept {
  g.significand[i] = u.significand;
  g.exponent[i] = u.exponent;
  g.negative[i] = u.negative;
}

// The scalar kernels, lane after lane: the reference the others are tested against. A binary
// kernel gives each lane's result and sets the bit of every lane whose operation failed.
template <unpacked_result (*operation)(unpacked, unpacked) noexcept>
std::uint32_t scalar_binary(const group_lanes& x, const group_lanes& y, group_lanes& r) noexcept {
  std::uint32_t failed = 0;
  for (std::size_t i = 0; i < group_capacity; ++i) {
    const unpacked_result o = operation(lane(x, i), lane(y, i));
    set_lane(r, i, o.value);
    // The result is stored even for a failed lane; only the mask tells them apart. A failure in
    // lane 3 alone gives 8.
    failed |= std::uint32_t{o.error != 0} << i;
  }
  return failed;
}
void scalar_cos_sin(const group_lanes& x, group_lanes& c, group_lanes& s) noexcept {
  for (std::size_t i = 0; i < group_capacity; ++i) {
    const cos_and_sin r = console_io::cos_sin(pack(lane(x, i)));
    set_lane(c, i, unpack(r.cos));
    set_lane(s, i, unpack(r.sin));
  }
}
void scalar_cos(const group_lanes& x, group_lanes& c) noexcept {
  for (std::size_t i = 0; i < group_capacity; ++i)
    set_lane(c, i, unpack(console_io::cos(pack(lane(x, i)))));
}

bool named(const char* forced, const char* name) noexcept {
  return forced != nullptr && std::strcmp(forced, name) == 0;
}

const group_kernel_table& chosen_kernels() noexcept {
  const char* forced = std::getenv("CONSOLE_IO_ISA");
  const runnable_group_kernels runnable = group_kernels_runnable();
  // The widest the processor has; a forced set it lacks gives the widest below it that it has.
  std::size_t widest = runnable.count - 1;
  if (named(forced, "scalar")) widest = 0;
  // Steps down from the widest set: with all three present, "avx2" moves from index 2 to 1, and
  // without it the walk ends at the scalar set at 0. A null or other name leaves the widest.
  while (named(forced, "avx2") && widest > 0 &&
         std::strcmp(runnable.table[widest]->name, "avx2") != 0) {
    --widest;
  }
  return *runnable.table[widest];
}

}  // namespace

extern const group_kernel_table scalar_group_kernels = {
    "scalar", scalar_binary<mul>, scalar_binary<add>, scalar_cos_sin, scalar_cos};

namespace {
std::atomic<const group_kernel_table*> in_use{nullptr};
}  // namespace

// The table runs from narrowest to widest with the scalar set always at index 0; chosen_kernels
// relies on that order.
runnable_group_kernels group_kernels_runnable() noexcept {
  runnable_group_kernels r{{&scalar_group_kernels, nullptr, nullptr}, 1};
#if defined(CONSOLE_IO_VECTOR_KERNELS)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) r.table[r.count++] = &avx2_group_kernels;
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
      __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512vl") &&
      __builtin_cpu_supports("avx512ifma")) {
    r.table[r.count++] = &avx512_group_kernels;
  }
#endif
  return r;
}

const group_kernel_table& group_kernels() noexcept {
  const group_kernel_table* table = in_use.load(std::memory_order_relaxed);
  // Threads that find null together may each make the choice and store it, so no lock is needed.
  if (table == nullptr) [[unlikely]] {
    table = &chosen_kernels();
    in_use.store(table, std::memory_order_relaxed);
  }
  return *table;
}

// Only the address is kept, so the table must outlive every use. A call made before the first
// group_kernels() means the environment is not consulted.
void use_group_kernels(const group_kernel_table& table) noexcept {
  in_use.store(&table, std::memory_order_relaxed);
}

void lanes_failed(std::uint32_t failed, int code) {
  // This must be taken here, in a real call: inlined, it would give the return address of the
  // enclosing function instead.
  const void* behind = __builtin_extract_return_addr(__builtin_return_address(0));
  const error_place place = place_of_call(behind);
  lane_failures* record = noted_in;
  if (record == nullptr) raise_run_error_at(code, place);
  if (record->at_once) {
    if ((failed & record->live) != 0) raise_run_error_at(code, place);
    return;
  }
  // Keeps the first failure of each live lane. With failed 1011, live 0011 and 0001 already
  // recorded, only 0010 remains, so lane 1 alone is written. Each round clears the lowest set bit.
  for (std::uint32_t lanes = failed & record->live & ~record->failed; lanes != 0;
       lanes &= lanes - 1) {
    const int i = __builtin_ctz(lanes);
    record->code[i] = code;
    record->place[i] = place;
    record->failed |= std::uint32_t{1} << i;
  }
}

// The previous record is saved so that scopes can nest; they must end in reverse order, on the
// thread that opened them.
lane_failures_noted::lane_failures_noted(lane_failures& record) noexcept : previous_(noted_in) {
  noted_in = &record;
}
lane_failures_noted::~lane_failures_noted() {
  noted_in = previous_;
}

}  // namespace detail

real48_group::real48_group(real48 x) noexcept {
  const detail::unpacked u = detail::unpack(x);
  // Field by field, so that each is a few vector stores.
  for (std::uint64_t& s : lanes_.significand) s = u.significand;
  for (std::int64_t& e : lanes_.exponent) e = u.exponent;
  for (std::uint64_t& n : lanes_.negative) n = u.negative;
}

// Every 32-bit integer fits the 40-bit significand, so going through real48 loses nothing.
real48_group::real48_group(std::int32_t n) noexcept : real48_group(real48(n)) {}

real48 real48_group::operator[](std::size_t i) const noexcept {
  return detail::pack(detail::lane(lanes_, i));
}

void real48_group::set(std::size_t i, real48 x) noexcept {
  detail::set_lane(lanes_, i, detail::unpack(x));
}

}  // namespace console_io
