// console_io._core: real48 for Python.
//
// An array of reals is a NumPy array of dtype V6: each element is the six bytes of one value as
// the type lays them out, so a file of six-byte reals is such an array as it stands
// (numpy.fromfile(path, dtype="V6")), and NumPy, which has no arithmetic for V6, refuses a + b
// instead of computing on the bytes. The functions below read their operands in place and write
// a new array; every element is one operation of the core, rounded on its own. A scalar is a
// real48.
//
// Element loops release the GIL and run in chunks on the machine's threads (chunks.hpp). A
// failing element raises RunTimeError with the error number and the index of the first element
// that failed.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chunks.hpp"
#include "console_io/elementary.hpp"
#include "console_io/number_syntax.hpp"
#include "console_io/number_text.hpp"
#include "console_io/real48.hpp"
#include "console_io/run_error.hpp"

namespace py = pybind11;
using console_io::arith_result;
using console_io::real48;
using console_io::python::failure;
using console_io::python::in_chunks;

namespace {

// Elements per chunk: cheap operations (a few nanoseconds each) need many to pay for a thread,
// the functions and the text forms (around a hundred) far fewer.
constexpr std::ptrdiff_t cheap_grain = std::ptrdiff_t{1} << 16;
constexpr std::ptrdiff_t costly_grain = std::ptrdiff_t{1} << 11;

// console_io.RunTimeError, made at import; never freed, since it must outlive every module
// object that may raise it.
PyObject* run_time_error_type = nullptr;

const char* meaning_of(int code) {
  switch (code) {
    case console_io::error_malformed_number:
      return "malformed number";
    case console_io::error_division_by_zero:
      return "division by zero";
    case console_io::error_overflow:
      return "overflow";
    case console_io::error_invalid_operation:
      return "invalid operation";
    default:
      return "run-time error";
  }
}

// Raises RunTimeError(code) for a scalar operation (index None) or for the element at a flat
// index of an array of this shape (index the tuple of its place).
[[noreturn]] void raise_run_time_error(int code, const std::vector<py::ssize_t>* shape = nullptr,
                                       std::ptrdiff_t flat = -1) {
  py::object index = py::none();
  std::string text = "run-time error " + std::to_string(code) + " (" + meaning_of(code) + ")";
  if (shape != nullptr) {
    py::tuple place(shape->size());
    std::ptrdiff_t rest = flat;
    for (std::size_t k = shape->size(); k-- > 0;) {
      const py::ssize_t extent = (*shape)[k];
      place[k] = py::int_(rest % extent);
      rest /= extent;
    }
    index = place;
    text += " in element " + py::str(place).cast<std::string>();
  }
  py::object error = py::reinterpret_borrow<py::object>(run_time_error_type)(text);
  error.attr("code") = code;
  error.attr("index") = index;
  PyErr_SetObject(run_time_error_type, error.ptr());
  throw py::error_already_set();
}

real48 value_or_raise(arith_result r) {
  if (r.error != 0) raise_run_time_error(r.error);
  return r.value;
}

py::dtype real48_dtype() {
  static const py::handle dtype = py::dtype("V6").release();  // kept for the process
  return py::reinterpret_borrow<py::dtype>(dtype);
}

bool is_real48_dtype(const py::dtype& d) {
  return d.kind() == 'V' && d.itemsize() == 6 && !d.has_fields();
}

// A 32-bit integer converts exactly; a wider one, a float or anything else does not convert.
std::optional<std::int32_t> int32_of(py::handle obj) {
  if (!py::isinstance<py::int_>(obj)) return std::nullopt;
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(obj.ptr(), &overflow);
  if (overflow != 0 || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

// An operand of an element-wise function: a scalar (a real48 or a 32-bit integer, taken
// exactly), or an array of dtype V6.
struct operand {
  std::optional<real48> scalar;
  py::array array;
};

std::optional<operand> operand_of(py::handle obj) {
  if (py::isinstance<real48>(obj)) return operand{obj.cast<real48>(), {}};
  if (py::isinstance<py::int_>(obj) && !py::isinstance<py::bool_>(obj)) {
    if (const auto n = int32_of(obj)) return operand{real48(*n), {}};
    return std::nullopt;
  }
  // A NumPy integer scalar (an element of an integer array) is an integer too.
  if (py::isinstance(obj, py::module_::import("numpy").attr("integer")))
    return operand_of(py::int_(py::reinterpret_borrow<py::object>(obj)));
  if (py::isinstance<py::float_>(obj) || py::isinstance<py::str>(obj)) return std::nullopt;
  py::array array = py::array::ensure(obj);
  if (!array || !is_real48_dtype(array.dtype())) {
    PyErr_Clear();
    return std::nullopt;
  }
  return operand{std::nullopt, array};
}

operand operand_or_throw(py::handle obj) {
  if (auto o = operand_of(obj)) return *std::move(o);
  throw py::type_error(
      "expected a real48, an integer within -2147483648..2147483647 or an array of dtype V6 "
      "(from_float64 converts floats, real48.nearest a float), not " +
      py::str(py::type::handle_of(obj)).cast<std::string>());
}

// Where the loop reads an operand: element i lies at data + i * step; step 0 repeats a single
// value over the whole shape.
struct source {
  const std::byte* data;
  std::ptrdiff_t step;
};

template <class T>
T load(const std::byte* p) noexcept {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The operands of one call laid over their common shape (NumPy's broadcasting). An array of one
// element, and a scalar, is read as that one value; an array of the whole shape in C order is
// read in place; any other (a strided view, a smaller shape spread over the larger) is first
// made a contiguous array of the whole shape.
struct laid_out {
  std::vector<py::ssize_t> shape;
  std::ptrdiff_t size = 1;
  std::vector<py::array> kept;  // what the sources point into
  std::vector<source> sources;
};

std::vector<py::ssize_t> shape_of(const py::array& a) {
  return {a.shape(), a.shape() + a.ndim()};
}

py::tuple tuple_of(const std::vector<py::ssize_t>& shape) {
  py::tuple t(shape.size());
  for (std::size_t k = 0; k < shape.size(); ++k) t[k] = py::int_(shape[k]);
  return t;
}

laid_out lay_out(std::vector<py::array> arrays) {
  laid_out l;
  py::ssize_t rank = 0;
  for (const py::array& a : arrays) rank = std::max(rank, a.ndim());
  l.shape.assign(static_cast<std::size_t>(rank), 1);
  for (const py::array& a : arrays) {
    for (py::ssize_t i = 0; i < a.ndim(); ++i) {
      py::ssize_t& extent = l.shape[static_cast<std::size_t>(rank - a.ndim() + i)];
      const py::ssize_t d = a.shape(i);
      if (extent == 1) {
        extent = d;
      } else if (d != 1 && d != extent) {
        std::string text = "operands could not be broadcast together with shapes";
        for (const py::array& b : arrays)
          text += " " + py::str(b.attr("shape")).cast<std::string>();
        throw py::value_error(text);
      }
    }
  }
  for (py::ssize_t d : l.shape) l.size *= d;
  const py::module_ numpy = py::module_::import("numpy");
  for (py::array& a : arrays) {
    const auto item = static_cast<std::ptrdiff_t>(a.itemsize());
    if (a.size() == 1) {
      l.sources.push_back({static_cast<const std::byte*>(a.data()), 0});
    } else {
      if (shape_of(a) != l.shape || !(a.flags() & py::array::c_style))
        a = numpy.attr("ascontiguousarray")(numpy.attr("broadcast_to")(a, tuple_of(l.shape)));
      l.sources.push_back({static_cast<const std::byte*>(a.data()), item});
    }
    l.kept.push_back(a);
  }
  return l;
}

// out[i] = f(the operands' elements i) for i in [begin, end); the failure of the first element
// that fails. With every operand in place (steps of one element, `dense`) the steps are
// constants, which lets the compiler keep the addresses in step with i.
template <bool dense, class Out, class In, std::size_t N, class F>
failure map_range(const std::array<source, N>& in, std::byte* result, std::ptrdiff_t begin,
                  std::ptrdiff_t end, const F& f) noexcept {
  for (std::ptrdiff_t i = begin; i < end; ++i) {
    std::array<In, N> args;
    for (std::size_t k = 0; k < N; ++k)
      args[k] = load<In>(in[k].data + i * (dense ? std::ptrdiff_t{sizeof(In)} : in[k].step));
    const auto [value, error] = std::apply(f, args);
    if (error != 0) [[unlikely]]
      return failure{i, error};
    const Out v = value;
    std::memcpy(result + i * std::ptrdiff_t{sizeof(Out)}, &v, sizeof(Out));
  }
  return failure{};
}

// out[i] = f(the operands' elements i) over the whole shape, without the GIL; f gives back the
// value and an error number (0 for none). Raises RunTimeError for the first element that failed.
template <class Out, class In, std::size_t N, class F>
void map_elements(const laid_out& l, py::array& out, std::ptrdiff_t grain, const F& f) {
  std::array<source, N> in{};
  std::copy_n(l.sources.begin(), N, in.begin());
  const bool dense = std::all_of(
      in.begin(), in.end(), [](const source& s) { return s.step == std::ptrdiff_t{sizeof(In)}; });
  auto* const result = static_cast<std::byte*>(out.mutable_data());
  failure found;
  {
    py::gil_scoped_release unlocked;
    found = in_chunks(l.size, grain, [&](std::ptrdiff_t begin, std::ptrdiff_t end) noexcept {
      return dense ? map_range<true, Out, In>(in, result, begin, end, f)
                   : map_range<false, Out, In>(in, result, begin, end, f);
    });
  }
  if (found.index >= 0) raise_run_time_error(found.code, &l.shape, found.index);
}

template <class T>
struct outcome {
  T value;
  int error = 0;
};

template <class T>
py::dtype dtype_of() {
  if constexpr (std::is_same_v<T, real48>)
    return real48_dtype();
  else
    return py::dtype::of<T>();
}

// f(real48) -> outcome<Out> over a real48 (a scalar result) or an array of reals.
template <class Out, class F>
py::object unary(py::handle x, std::ptrdiff_t grain, const F& f) {
  const operand o = operand_or_throw(x);
  if (o.scalar) {
    const outcome<Out> r = f(*o.scalar);
    if (r.error != 0) raise_run_time_error(r.error);
    return py::cast(r.value);
  }
  const laid_out l = lay_out({o.array});
  py::array out = py::array(dtype_of<Out>(), l.shape);
  map_elements<Out, real48, 1>(l, out, grain, f);
  return out;
}

// f(real48, real48) -> outcome<Out> over two operands: a scalar result when both are scalars.
template <class Out, class F>
py::object binary(py::handle x, py::handle y, std::ptrdiff_t grain, const F& f) {
  const operand a = operand_or_throw(x);
  const operand b = operand_or_throw(y);
  if (a.scalar && b.scalar) {
    const outcome<Out> r = f(*a.scalar, *b.scalar);
    if (r.error != 0) raise_run_time_error(r.error);
    return py::cast(r.value);
  }
  const auto as_array = [](const operand& o) {
    if (!o.scalar) return o.array;
    py::array one(real48_dtype(), std::vector<py::ssize_t>{});
    std::memcpy(one.mutable_data(), &*o.scalar, 6);
    return one;
  };
  const laid_out l = lay_out({as_array(a), as_array(b)});
  py::array out = py::array(dtype_of<Out>(), l.shape);
  map_elements<Out, real48, 2>(l, out, grain, f);
  return out;
}

outcome<real48> from_arith(arith_result r) {
  return {r.value, r.error};
}

// The element kernels, each one operation of the core.
const auto add_kernel = [](real48 x, real48 y) noexcept {
  return from_arith(console_io::try_add(x, y));
};
const auto sub_kernel = [](real48 x, real48 y) noexcept {
  return from_arith(console_io::try_sub(x, y));
};
const auto mul_kernel = [](real48 x, real48 y) noexcept {
  return from_arith(console_io::try_mul(x, y));
};
const auto div_kernel = [](real48 x, real48 y) noexcept {
  return from_arith(console_io::try_div(x, y));
};
template <class Compare>
auto comparison(Compare c) {
  return [c](real48 x, real48 y) noexcept { return outcome<bool>{c(x, y)}; };
}
const auto sqrt_kernel = [](real48 x) noexcept {
  // sqrt raises 207 for a negative operand; it is told apart here so that no element throws.
  if (x.is_negative()) return outcome<real48>{real48{}, console_io::error_invalid_operation};
  return outcome<real48>{console_io::sqrt(x)};
};
const auto round_kernel = [](real48 x) noexcept {
  const console_io::round_result r = console_io::try_round(x);
  return outcome<std::int32_t>{r.value, r.error};
};

std::int16_t int16_of(int v, const char* name) {
  if (v < INT16_MIN || v > INT16_MAX)
    throw py::value_error(std::string(name) + " must lie within -32768..32767");
  return static_cast<std::int16_t>(v);
}

// write_real's field of each element, as an array of str of the operand's shape.
py::object write_real(py::handle x, int width_in, int decimals_in) {
  const std::int16_t width = int16_of(width_in, "width");
  const std::int16_t decimals = int16_of(decimals_in, "decimals");
  const operand o = operand_or_throw(x);
  if (o.scalar) return py::str(console_io::write_real_text(*o.scalar, width, decimals));
  const laid_out l = lay_out({o.array});
  const source in = l.sources[0];
  std::vector<std::string> texts(static_cast<std::size_t>(l.size));
  std::size_t longest = 1;
  {
    py::gil_scoped_release unlocked;
    in_chunks(l.size, costly_grain, [&](std::ptrdiff_t begin, std::ptrdiff_t end) noexcept {
      for (std::ptrdiff_t i = begin; i < end; ++i)
        texts[static_cast<std::size_t>(i)] =
            console_io::write_real_text(load<real48>(in.data + i * in.step), width, decimals);
      return failure{};
    });
    for (const std::string& t : texts) longest = std::max(longest, t.size());
  }
  // NumPy's str arrays hold UCS4 code points; the texts are ASCII.
  py::array out(py::dtype("U" + std::to_string(longest)), l.shape);
  auto* const chars = static_cast<std::uint32_t*>(out.mutable_data());
  std::fill_n(chars, static_cast<std::size_t>(l.size) * longest, 0u);
  for (std::size_t i = 0; i < texts.size(); ++i)
    std::copy(texts[i].begin(), texts[i].end(), chars + i * longest);
  return out;
}

// The token of a str (code points up to 255, one byte each) or of bytes; nullopt for a
// character that no token can hold.
std::optional<std::string> token_of(py::handle obj) {
  if (py::isinstance<py::bytes>(obj)) return obj.cast<std::string>();
  const std::u32string text = obj.cast<std::u32string>();
  std::string token;
  for (char32_t c : text) {
    if (c > 255) return std::nullopt;
    token.push_back(static_cast<char>(c));
  }
  return token;
}

// parse_real over a str or bytes (a real48), or over an array of them (an array of reals).
py::object parse_real(py::handle tokens) {
  if (py::isinstance<py::str>(tokens) || py::isinstance<py::bytes>(tokens)) {
    const std::optional<std::string> token = token_of(tokens);
    const std::optional<real48> value =
        token ? console_io::parse_real(*token) : std::optional<real48>{};
    if (!value) raise_run_time_error(console_io::error_malformed_number);
    return py::cast(*value);
  }
  const py::module_ numpy = py::module_::import("numpy");
  py::array text = numpy.attr("ascontiguousarray")(tokens);
  const char kind = text.dtype().kind();
  if (kind != 'U' && kind != 'S') throw py::type_error("expected a str, bytes or an array of them");
  const laid_out l = lay_out({text});
  // Each element is a field of a fixed count of characters (of 4 bytes for str, 1 for bytes).
  const std::size_t unit = kind == 'U' ? 4 : 1;
  const auto field = static_cast<std::size_t>(text.itemsize()) / unit;
  const source in = l.sources[0];
  py::array out = py::array(real48_dtype(), l.shape);
  auto* const result = static_cast<std::byte*>(out.mutable_data());
  failure found;
  {
    py::gil_scoped_release unlocked;
    found = in_chunks(l.size, costly_grain, [&](std::ptrdiff_t begin, std::ptrdiff_t end) noexcept {
      std::string token;
      for (std::ptrdiff_t i = begin; i < end; ++i) {
        const std::byte* at = in.data + i * in.step;
        const auto code = [&](std::size_t c) {
          return unit == 4 ? load<std::uint32_t>(at + 4 * c)
                           : std::uint32_t(load<std::uint8_t>(at + c));
        };
        // NumPy pads a field with zero characters at its end, and only there.
        std::size_t length = field;
        while (length > 0 && code(length - 1) == 0) --length;
        token.clear();
        bool representable = true;
        for (std::size_t c = 0; c < length; ++c) {
          representable = representable && code(c) <= 255;
          token.push_back(static_cast<char>(code(c)));
        }
        const std::optional<real48> value =
            representable ? console_io::parse_real(token) : std::optional<real48>{};
        if (!value) return failure{i, console_io::error_malformed_number};
        std::memcpy(result + 6 * i, &*value, 6);
      }
      return failure{};
    });
  }
  if (found.index >= 0) raise_run_time_error(found.code, &l.shape, found.index);
  return out;
}

// The nearest real48 of each float64; 205 beyond the range or for an infinity, 207 for NaN.
py::array from_float64(py::handle values) {
  const auto floats =
      py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(values);
  if (!floats) throw py::error_already_set();
  const laid_out l = lay_out({floats});
  py::array out = py::array(real48_dtype(), l.shape);
  map_elements<real48, double, 1>(l, out, cheap_grain, [](double v) noexcept {
    return from_arith(console_io::try_nearest(v));
  });
  return out;
}

// Each real as the float64 it is (every real48 is one exactly).
py::object to_float64(py::handle x) {
  return unary<double>(x, cheap_grain,
                       [](real48 v) noexcept { return outcome<double>{v.to_double()}; });
}

real48 real48_from_buffer(py::buffer b) {
  const py::buffer_info info = b.request();
  if (info.size * info.itemsize != 6)
    throw py::value_error("a real48 is exactly six bytes, not " +
                          std::to_string(info.size * info.itemsize));
  // The bytes in their order, whatever the buffer's layout.
  const auto bytes = py::reinterpret_steal<py::bytes>(PyBytes_FromObject(b.ptr()));
  if (!bytes) throw py::error_already_set();
  const std::string s = bytes;
  real48::bytes_type raw{};
  std::memcpy(raw.data(), s.data(), 6);
  return real48::from_bytes(raw);
}

std::string hex_of(real48 x) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t byte : x.bytes()) {
    if (!text.empty()) text += ' ';
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text;
}

// A binary operator of real48: with a real48, an integer or an array; NotImplemented otherwise,
// so that Python tries the other operand.
template <class Out, class F>
py::object operator_of(py::handle self, py::handle other, bool reflected, std::ptrdiff_t grain,
                       const F& f) {
  if (!operand_of(other)) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
  return reflected ? binary<Out>(other, self, grain, f) : binary<Out>(self, other, grain, f);
}

}  // namespace

PYBIND11_MODULE(_core, m) {
  m.doc() = "real48, the six-byte binary floating type, and NumPy arrays of it (dtype V6)";

  run_time_error_type = PyErr_NewExceptionWithDoc(
      "console_io.RunTimeError",
      "A run-time error of the type: code is its number (106 malformed number, 200 division by "
      "zero, 205 overflow, 207 invalid operation), index the place of the first element that "
      "failed (a tuple), or None for a scalar.",
      PyExc_ArithmeticError, nullptr);
  if (run_time_error_type == nullptr) throw py::error_already_set();
  m.attr("RunTimeError") = py::handle(run_time_error_type);

  m.attr("dtype") = real48_dtype();

  py::class_<real48> cls(m, "real48", "A six-byte real: 40 significant bits, exponent bias 129.");
  cls.def(py::init<>(), "Zero.")
      .def(py::init([](py::handle n) {
             if (py::isinstance<py::bool_>(n) || !py::isinstance<py::int_>(n))
               throw py::type_error(
                   "real48(n) takes an integer; real48.nearest(x) gives the nearest of a float");
             const auto v = int32_of(n);
             if (!v)
               throw py::value_error("an integer converts exactly within -2147483648..2147483647");
             return real48(*v);
           }),
           py::arg("n"), "The exact value of a 32-bit signed integer.")
      .def_static("from_bytes", &real48_from_buffer, py::arg("b"),
                  "The value of six bytes: exponent, then the fraction from its lowest byte, "
                  "the sign in the top bit of the last.")
      .def_static(
          "nearest", [](double x) { return value_or_raise(console_io::try_nearest(x)); },
          py::arg("x"),
          "The real48 nearest to a float, halves away from zero; RunTimeError 205 beyond the "
          "range or for an infinity, 207 for NaN.")
      .def("__bytes__",
           [](real48 x) {
             const real48::bytes_type b = x.bytes();
             return py::bytes(reinterpret_cast<const char*>(b.data()), b.size());
           })
      .def("__float__", &real48::to_double)
      .def("__int__",
           [](real48 x) { return py::int_(py::float_(console_io::int_part(x).to_double())); })
      .def("__trunc__",
           [](real48 x) { return py::int_(py::float_(console_io::int_part(x).to_double())); })
      .def("__round__",
           [](real48 x) {
             const console_io::round_result r = console_io::try_round(x);
             if (r.error != 0) raise_run_time_error(r.error);
             return r.value;
           })
      .def("__bool__", [](real48 x) { return !x.is_zero(); })
      .def("__hash__", [](real48 x) { return py::hash(py::float_(x.to_double())); })
      .def("__str__", [](real48 x) { return console_io::write_real_text(x, 17, -1); })
      .def("__repr__",
           [](real48 x) { return "real48.from_bytes(bytes.fromhex('" + hex_of(x) + "'))"; })
      .def(py::pickle(
          [](real48 x) {
            const real48::bytes_type b = x.bytes();
            return py::bytes(reinterpret_cast<const char*>(b.data()), b.size());
          },
          [](const py::bytes& b) { return real48_from_buffer(b); }))
      .def("__neg__", [](real48 x) { return -x; })
      .def("__pos__", [](real48 x) { return x; })
      .def("__abs__", [](real48 x) { return console_io::abs(x); })
      .def_property_readonly("exponent", &real48::exponent, "The exponent byte (0 for zero).")
      .def_property_readonly("fraction", &real48::fraction, "The 39 stored fraction bits.")
      .def_property_readonly("sign_bit", &real48::sign_bit);

  const auto operators = [&](const char* name, const char* reflected, auto kernel) {
    cls.def(name, [kernel](py::handle self, py::handle other) {
      return operator_of<real48>(self, other, false, cheap_grain, kernel);
    });
    cls.def(reflected, [kernel](py::handle self, py::handle other) {
      return operator_of<real48>(self, other, true, cheap_grain, kernel);
    });
  };
  operators("__add__", "__radd__", add_kernel);
  operators("__sub__", "__rsub__", sub_kernel);
  operators("__mul__", "__rmul__", mul_kernel);
  operators("__truediv__", "__rtruediv__", div_kernel);
  const auto compare = [&](const char* name, auto kernel) {
    cls.def(name, [kernel](py::handle self, py::handle other) {
      return operator_of<bool>(self, other, false, cheap_grain, kernel);
    });
  };
  compare("__eq__", comparison([](real48 x, real48 y) { return x == y; }));
  compare("__ne__", comparison([](real48 x, real48 y) { return x != y; }));
  compare("__lt__", comparison([](real48 x, real48 y) { return x < y; }));
  compare("__le__", comparison([](real48 x, real48 y) { return x <= y; }));
  compare("__gt__", comparison([](real48 x, real48 y) { return x > y; }));
  compare("__ge__", comparison([](real48 x, real48 y) { return x >= y; }));
  // NumPy's operators on an array and a real48 leave the operation to the real48 (its reflected
  // operator) instead of trying a ufunc on V6.
  cls.attr("__array_ufunc__") = py::none();

  m.attr("pi") = console_io::pi;
  m.attr("half_pi") = console_io::half_pi;
  m.attr("two_pi") = console_io::two_pi;

  const char* binary_doc =
      "Element-wise over reals (arrays of dtype V6, real48 scalars, 32-bit integers), with "
      "NumPy's broadcasting; two scalars give a scalar.";
  const auto def_binary = [&](const char* name, auto kernel, auto out) {
    using Out = decltype(out);
    m.def(
        name,
        [kernel](py::handle x, py::handle y) { return binary<Out>(x, y, cheap_grain, kernel); },
        py::arg("x"), py::arg("y"), binary_doc);
  };
  def_binary("add", add_kernel, real48{});
  def_binary("subtract", sub_kernel, real48{});
  def_binary("multiply", mul_kernel, real48{});
  def_binary("divide", div_kernel, real48{});
  def_binary("equal", comparison([](real48 x, real48 y) { return x == y; }), bool{});
  def_binary("not_equal", comparison([](real48 x, real48 y) { return x != y; }), bool{});
  def_binary("less", comparison([](real48 x, real48 y) { return x < y; }), bool{});
  def_binary("less_equal", comparison([](real48 x, real48 y) { return x <= y; }), bool{});
  def_binary("greater", comparison([](real48 x, real48 y) { return x > y; }), bool{});
  def_binary("greater_equal", comparison([](real48 x, real48 y) { return x >= y; }), bool{});

  const auto def_unary = [&](const char* name, std::ptrdiff_t grain, auto kernel, auto out,
                             const char* doc) {
    using Out = decltype(out);
    m.def(
        name, [kernel, grain](py::handle x) { return unary<Out>(x, grain, kernel); }, py::arg("x"),
        doc);
  };
  def_unary(
      "negative", cheap_grain, [](real48 x) noexcept { return outcome<real48>{-x}; }, real48{},
      "-x; zero stays zero.");
  def_unary(
      "absolute", cheap_grain,
      [](real48 x) noexcept { return outcome<real48>{console_io::abs(x)}; }, real48{}, "|x|.");
  def_unary("sqrt", costly_grain, sqrt_kernel, real48{},
            "The square root; RunTimeError 207 for a negative element.");
  def_unary(
      "sin", costly_grain, [](real48 x) noexcept { return outcome<real48>{console_io::sin(x)}; },
      real48{}, "The sine, x in radians.");
  def_unary(
      "cos", costly_grain, [](real48 x) noexcept { return outcome<real48>{console_io::cos(x)}; },
      real48{}, "The cosine, x in radians.");
  def_unary(
      "arctan", costly_grain,
      [](real48 x) noexcept { return outcome<real48>{console_io::arctan(x)}; }, real48{},
      "The arc tangent, from -pi/2 to pi/2.");
  def_unary("round", cheap_grain, round_kernel, std::int32_t{},
            "The nearest 32-bit integer (int32), halves away from zero; RunTimeError 207 outside "
            "-2147483648..2147483647.");
  def_unary(
      "int_part", cheap_grain,
      [](real48 x) noexcept { return outcome<real48>{console_io::int_part(x)}; }, real48{},
      "x with the fraction bits of weight below 1 cleared, its sign kept.");

  m.def("to_float64", &to_float64, py::arg("r"),
        "Each real as the float64 it is: exact, since every real48 is a float64.");
  m.def("from_float64", &from_float64, py::arg("a"),
        "The nearest real48 of each float64 (halves away from zero); RunTimeError 205 beyond "
        "the range or for an infinity, 207 for NaN.");
  m.def("write_real", &write_real, py::arg("r"), py::arg("width") = 17, py::arg("decimals") = -1,
        "The field that write_real writes: the scientific form when decimals < 0, the fixed form "
        "otherwise; a str for a real48, an array of str for an array.");
  m.def("parse_real", &parse_real, py::arg("tokens"),
        "The value of a token of the real number syntax (a str or bytes), or of each of an array "
        "of them; RunTimeError 106 for a malformed token.");
  m.def("threads", &console_io::synthesis_threads,
        "The threads a large array is computed on: CONSOLE_IO_THREADS (1 to 1024), or every "
        "hardware thread.");
}
