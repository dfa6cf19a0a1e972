// Log lines reach a file at once: a child process with stdout redirected to a
// file logs one line and ends without any exit-time flush, as a killed game
// would; the line must be in the file.

#include "platform/base/Log.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

TEST(LogFlushTest, EachLineIsOnDiskBeforeTheProcessDies) {
    char path[] = "/tmp/log_flush_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::fflush(stdout);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(fd, STDOUT_FILENO);
        static char buffer[1 << 16];
        std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer); // as stdio buffers a file
        platform::Log::setConsoleEnabled(true);
        platform::Log::info("written before the kill");
        _exit(0); // no stdio flush at exit
    }
    int status = 0;
    waitpid(child, &status, 0);
    close(fd);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(path);
    EXPECT_NE(text.str().find("[info] written before the kill"), std::string::npos) << "file held: " << text.str();
}

} // namespace
