/*
 * Writes a ScreenCapture's PNG to a file, going on after short and interrupted writes until every
 * byte is written.
 */
#include "platform/screen_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "text/os_error.h"

namespace larkspur::platform {

Status capture_screen_to_file(ScreenCapture& capture, const std::filesystem::path& path) {
    auto png = TRY(capture.capture_png());
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return err(text::os_error_text(errno));
    size_t done = 0;
    while (done < png.size()) {
        ssize_t n = ::write(fd, png.data() + done, png.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // errno is saved before close, which may change it.
            int e = errno;
            ::close(fd);
            return err(text::os_error_text(e));
        }
        done += size_t(n);
    }
    // A failed close is reported as well, so success means every step returned without error.
    if (::close(fd) != 0) return err(text::os_error_text(errno));
    return ok_status();
}

}  // namespace larkspur::platform
