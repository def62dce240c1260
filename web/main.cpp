// Salvek1: the game in the browser.

#include <exception>
#include <string>

#include "game/Salvek1.h"
#include "host/browser/BrowserHost.h"
#include "platform/SysUtils.h"

namespace {

// The error box is shown while the exception that raised it is being handled: its cause, when
// it is one of the platform's, goes on the line under the box's text.
std::string CauseOfCurrentError() {
    const std::exception_ptr current = std::current_exception();
    if (!current) return {};
    try {
        std::rethrow_exception(current);
    } catch (const zenk::Exception& error) {
        return error.Cause();
    } catch (...) {
        return {};
    }
}

}  // namespace

int main() {
    zenk::BrowserHost host(&CauseOfCurrentError);
    zenk::Salvek1();
    return 0;
}
