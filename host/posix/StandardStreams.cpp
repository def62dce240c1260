// SPDX-License-Identifier: Zlib
#include <fcntl.h>

#include "host/os/Program.h"

namespace zenk {

// The lowest free number is the one open() returns, so the streams fill in order.
void OpenStandardStreams() {
    for (int stream = 0; stream <= 2; ++stream) {
        if (fcntl(stream, F_GETFD) == -1) open("/dev/null", O_RDWR);
    }
}

}  // namespace zenk
