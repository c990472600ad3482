/*
 * Runs the program's body and turns any escaping exception into status 1 plus one line on the
 * error stream.
 */
#include "app/ExitStatus.h"

#include <exception>
#include <ostream>

namespace Vorlanex {

int exitStatusOf(const std::function<int()>& run, std::ostream& errors)
{
    try {
        return run();
    } catch (const std::exception& error) {
        errors << "Vorlanex stopped on an unexpected error: " << error.what() << std::endl;
    } catch (...) {
        errors << "Vorlanex stopped on an unexpected error" << std::endl;
    }
    // Reached only after one of the catches.
    return 1;
}

} // namespace Vorlanex
