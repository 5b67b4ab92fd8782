/*
 * Builds the message for a command line that failed: how the program ended, then what make does
 * about it.
 */
#include "make/exec/line_status.h"

#include "make/core/messages.h"

namespace kivo {
namespace {

std::string termination_text(StatusWord status) {
    switch (status.termination()) {
        case Termination::normal: return "*** Error code " + std::to_string(status.exit_code());
        case Termination::interrupted: return "*** Interrupted";
        case Termination::device_error: return "Device error";
        case Termination::resident: return "Resident program installed";
        case Termination::signalled: break;
    }
    // A signalled end, or a value outside the enum, comes here.
    return "Unknown status?";
}

}  // namespace

std::string failure_report(StatusWord status, bool ignored, bool keep_going) {
    std::string text = "\n" + std::string(MAKE_NAME) + ": " + termination_text(status);
    // An ignored failure is marked as ignored even when keep_going is set too.
    if (ignored)
        text += " (ignored)\n";
    else if (keep_going)
        text += " (keep going)\n";
    else
        text += "\n";
    return text;
}

}  // namespace kivo
