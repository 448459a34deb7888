// Run-time errors caught where they arise, to be raised later at their own place.
#pragma once

namespace console_io::detail {

// While one lives on a thread, a run-time error raised on that thread throws run_time_error,
// with its number and place, whatever handler is installed: the work that failed can be stopped
// and the error handed on, to be raised through the handler at the moment it is due.
class run_errors_thrown {
 public:
  run_errors_thrown() noexcept;
  ~run_errors_thrown();
  run_errors_thrown(const run_errors_thrown&) = delete;
  run_errors_thrown& operator=(const run_errors_thrown&) = delete;

 private:
  bool previous_;
};

}  // namespace console_io::detail
