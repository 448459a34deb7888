// The build of the page and of Windows: the programs offer no --plot and no --csv.
#include "plot_run/run_record.hpp"

namespace plot {

const console_io::run_outputs* const run_record_outputs = nullptr;

}  // namespace plot
