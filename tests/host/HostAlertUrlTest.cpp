/*
 * Checks which links and paths the host agrees to open and how it reports alerts, without opening
 * anything on the machine that runs the tests. The calls that could open a link, a folder or a
 * message box run between HP_SetUnattended(1) and HP_SetUnattended(0). That setting and the
 * environment variables belong to the whole process, so a test that changes them has to put them
 * back for the next one.
 */
#include "platform/HostPlatform.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

// The scheme is matched without regard to case and something must follow it. A raw space or line
// break refuses the link, while an encoded %20 passes.
TEST(HostUrl, OnlyWebAndMailLinksMayOpen) {
    struct Case {
        const char* url;
        int ok;
    } cases[] = {
        {"http://example.org/", 1},
        {"https://example.org/a?b=c&d=%20", 1},
        {"HTTPS://EXAMPLE.ORG", 1},
        {"mailto:someone@example.org?subject=Hi&body=Text", 1},
        {"file:///etc/passwd", 0},
        {"javascript:alert(1)", 0},
        {"--help", 0},
        {"/usr/bin/xterm", 0},
        {"http://", 0},
        {"mailto:", 0},
        {"https://example.org/a b", 0},
        {"https://example.org/\n--x", 0},
        {"", 0},
        {nullptr, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(HP_IsOpenableURL(c.url), c.ok) << (c.url ? c.url : "(null)");
    EXPECT_FALSE(HP_IsOpenableURL(("https://x/" + std::string(5000, 'a')).c_str()));
}

// The file link is refused even though nothing would be opened, so an unattended run shows the
// same refusals as an attended one.
TEST(HostUrl, UnattendedRunOnlyLogsAllowedLinks) {
    HP_SetUnattended(1);
    EXPECT_EQ(HP_OpenURL("https://example.org/"), HP_URL_LOGGED);
    EXPECT_EQ(HP_OpenURL("mailto:a@b"), HP_URL_LOGGED);
    EXPECT_EQ(HP_OpenURL("file:///etc/passwd"), HP_URL_REFUSED);
    HP_SetUnattended(0);
}

// A folder or file of this machine (what "GetNativeOSPath" answers): only an existing absolute path.
TEST(HostUrl, HostPathsOpenOnlyWhenTheyExist) {
    char folder[] = "/tmp/host-path-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    // The space is deliberate: it is allowed in a host path, unlike in a link.
    const std::string spaced = std::string(folder) + "/Kvorn Mods";
    ASSERT_EQ(mkdir(spaced.c_str(), 0700), 0);
    HP_SetUnattended(1);
    struct Case {
        std::string path;
        int answer;
    } cases[] = {
        {folder, HP_URL_LOGGED},
        {spaced, HP_URL_LOGGED},
        {spaced + "/missing", HP_URL_REFUSED},
        {"relative/path", HP_URL_REFUSED},
        {"--help", HP_URL_REFUSED},
        {spaced + "\n--x", HP_URL_REFUSED},
        {"/" + std::string(5000, 'a'), HP_URL_REFUSED},
        {"", HP_URL_REFUSED},
    };
    for (const Case& c : cases) EXPECT_EQ(HP_OpenHostPath(c.path.c_str()), c.answer) << c.path;
    EXPECT_EQ(HP_OpenHostPath(nullptr), HP_URL_REFUSED);
    HP_SetUnattended(0);
    rmdir(spaced.c_str());
    rmdir(folder);
}

TEST(HostAlert, UnattendedMessageBoxAnswersDefaultAndWritesStderr) {
    HP_SetUnattended(1);
    EXPECT_FALSE(HP_IsAttended());
    const char* buttons[] = {"Retry", "Quit"};
    testing::internal::CaptureStderr();
    // The last argument is the default answer and comes back unchanged. The button labels do not
    // appear in the output.
    int answer = HP_AskMessageBox(2, "Error", "Disk full", buttons, 2, 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(err, "Error: Disk full\n");
    HP_SetUnattended(0);
}

TEST(HostAlert, AlertWithoutTitleWritesOnlyText) {
    testing::internal::CaptureStderr();
    HP_WriteAlert("", "plain");
    // With neither title nor text only the line end is written, which is the second one expected
    // below.
    HP_WriteAlert(nullptr, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "plain\n\n");
}

TEST(HostAlert, CiOrMissingDisplayMeansUnattended) {
    std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    std::string ci = getenv("CI") ? getenv("CI") : "";
    setenv("CI", "true", 1);
    EXPECT_FALSE(HP_IsAttended());
    unsetenv("CI");
    unsetenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    // A Wayland display can count as attended by itself, so the check holds only without one.
    if (!wayland) {
        EXPECT_FALSE(HP_IsAttended());
    }
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    if (!ci.empty()) setenv("CI", ci.c_str(), 1);
}

}  // namespace
