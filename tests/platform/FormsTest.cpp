// SPDX-License-Identifier: Zlib
// The application's message loop, its forms and the default error box.

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "platform/SysUtils.h"
#include "tests/common/Fixtures.h"

namespace zenk::testing {
namespace {

// A form that records its events and lets each test choose what its idle handler does.
class ProbeForm final : public TForm {
public:
    ProbeForm() : TForm(Description()) {}

    void Created(TObject*) { log.push_back("create"); }
    void Activated(TObject*) {
        // Logged before the throw, so a failed activation still leaves "activate" in the log. The
        // throw comes before SetOnIdle, so after it no idle handler is installed.
        log.push_back("activate");
        if (throwOnActivate) throw EReadError();
        Application->SetOnIdle(TIdleEvent::Bind<&ProbeForm::Idle>(this));
    }
    void Destroyed(TObject*) { log.push_back("destroy"); }
    void Idle(TObject*, bool& done) {
        // Counted before the callback runs, so a test's handler sees 1 on its first call.
        ++idleCalls;
        log.push_back("idle");
        // An empty callback is allowed: the call is then only counted and logged, and `done` stays
        // as the loop passed it.
        if (idle) idle(*this, done);
    }

    std::vector<std::string> log;
    int idleCalls = 0;
    bool throwOnActivate = false;
    std::function<void(ProbeForm&, bool&)> idle;

private:
    TFormDescription Description() {
        TFormDescription d;
        d.BorderStyle = TBorderStyle::bsNone;
        d.FormStyle = TFormStyle::fsStayOnTop;
        d.Caption = "Probe";
        // ShowsTheFormWithItsStoredSettings expects these same four numbers from the host, so
        // change them in both places.
        d.Left = 221;
        d.Top = 157;
        d.ClientWidth = 688;
        d.ClientHeight = 453;
        d.OnCreate = TNotifyEvent::Bind<&ProbeForm::Created>(this);
        d.OnActivate = TNotifyEvent::Bind<&ProbeForm::Activated>(this);
        d.OnDestroy = TNotifyEvent::Bind<&ProbeForm::Destroyed>(this);
        return d;
    }
};

class ApplicationTest : public HostTest {
protected:
    // Runs the loop with a form whose idle handler `idle` is; returns the form's log.
    std::vector<std::string> RunWith(std::function<void(ProbeForm&, bool&)> idle,
                                     bool throwOnActivate = false) {
        std::vector<std::string> log;
        {
            TApplication application;
            application.SetTitle("Zenk");
            ProbeForm* form = nullptr;
            application.CreateForm(form);
            // Set between CreateForm and Run: "create" is logged by then, while activation, which
            // reads throwOnActivate, comes only in Run.
            form->idle = std::move(idle);
            form->throwOnActivate = throwOnActivate;
            // Lets a poll hook reach the form while the loop runs; it is null until the form has
            // been created.
            probe = form;
            application.Run();
            // Copied while the form still exists, before the application leaves its scope. A
            // "destroy" logged at teardown is therefore not in the returned log.
            log = form->log;
            idleCalls = form->idleCalls;
        }
        return log;
    }
    ProbeForm* probe = nullptr;
    int idleCalls = 0;
};

TEST_F(ApplicationTest, ActivatesOnceThenIdlesUntilClosedThenDestroysTheForm) {
    const auto log = RunWith([](ProbeForm& form, bool& done) {
        done = false;
        if (form.idleCalls == 3) form.Close();
    });
    EXPECT_EQ(log, (std::vector<std::string>{"create", "activate", "idle", "idle", "idle"}));
    EXPECT_EQ(host.Waits(), 0) << "Done False never lets the loop sleep until a message";
    // Three idle calls have two gaps between them; Close in the third ends the loop before another
    // wait.
    EXPECT_EQ(host.IdleWaits(), 2) << "between idle calls, the loop waits for the clock's tick";
    EXPECT_TRUE(host.ErrorBoxes().empty());
    EXPECT_FALSE(host.WindowOpen()) << "the window goes with the form";
}

TEST_F(ApplicationTest, ShowsTheFormWithItsStoredSettings) {
    RunWith([](ProbeForm& form, bool&) {
        form.SetCursor(crNone);
        form.Close();
    });
    const WindowSettings& window = host.LastWindowSettings();
    EXPECT_EQ(window.caption, "Probe");
    EXPECT_EQ(window.left, 221);
    EXPECT_EQ(window.top, 157);
    EXPECT_EQ(window.clientWidth, 688);
    EXPECT_EQ(window.clientHeight, 453);
    EXPECT_TRUE(window.borderless);
    EXPECT_TRUE(window.stayOnTop);
}

// The handler leaves `done` untouched. The first call is followed by the one wait; the second
// closes the form, so no other wait follows.
TEST_F(ApplicationTest, DoneTrueWaitsForTheNextMessage) {
    RunWith([](ProbeForm& form, bool&) {
        if (form.idleCalls == 2) form.Close();
    });
    EXPECT_EQ(host.Waits(), 1);
}

TEST_F(ApplicationTest, AnErrorInAHandlerShowsOneBoxAndTheLoopGoesOn) {
    RunWith([](ProbeForm& form, bool& done) {
        done = false;
        // Thrown on call 1 only; calls 2 and 3 can happen only if the loop survives the error and
        // keeps the handler installed.
        if (form.idleCalls == 1) throw EFOpenError("/opt/zenk/Ozadje.jpg");
        if (form.idleCalls == 3) form.Close();
    });
    EXPECT_EQ(idleCalls, 3);
    ASSERT_EQ(host.ErrorBoxes().size(), 1u);
    EXPECT_EQ(host.ErrorBoxes()[0].caption, "Zenk");
    EXPECT_EQ(host.ErrorBoxes()[0].text, "Cannot open file /opt/zenk/Ozadje.jpg.");
}

TEST_F(ApplicationTest, AnErrorInActivationLeavesItAtTheFailingStep) {
    // With no idle handler the form cannot close itself, so the hook asks for it once the loop has
    // waited twice; otherwise Run would not return. It must be set before RunWith, which blocks
    // until the loop ends.
    host.SetPollHook([this] {
        if (host.Waits() >= 2) host.Queue(HostMessage::CloseRequest);
    });
    const auto log = RunWith(nullptr, true);
    // No idle handler was installed, so the loop only waits for messages.
    EXPECT_EQ(log, (std::vector<std::string>{"create", "activate"}));
    ASSERT_EQ(host.ErrorBoxes().size(), 1u);
    EXPECT_EQ(host.ErrorBoxes()[0].text, "Stream read error.");
}

TEST_F(ApplicationTest, CloseEndsTheLoopOnlyAfterTheRunningHandler) {
    bool finished = false;
    RunWith([&](ProbeForm& form, bool& done) {
        done = false;
        form.Close();
        // Reached only if Close returns to its caller instead of ending the loop on the spot.
        // `done` is False here, yet no second idle call follows.
        finished = true;
    });
    EXPECT_TRUE(finished);
    EXPECT_EQ(idleCalls, 1);
}

TEST_F(ApplicationTest, ACloseRequestFromTheHostClosesTheMainForm) {
    host.SetPollHook([this] {
        // The null check covers polls made before RunWith has stored the form. The request queued
        // after the second idle call is taken before a third, hence the count of 2.
        if (probe != nullptr && probe->idleCalls == 2) host.Queue(HostMessage::CloseRequest);
    });
    RunWith([](ProbeForm&, bool& done) { done = false; });
    EXPECT_EQ(idleCalls, 2);
}

// The last character is compared with '.', 0x2E. Letters, digits and '/' (0x2F) sort after it and
// gain a stop; '!' (0x21), ')' (0x29) and '-' (0x2D) sort before it and, like '.' itself, gain
// none. An empty message stays empty.
TEST(ErrorBoxText, AddsAFullStopOnlyAfterCharactersThatSortAfterIt) {
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"Cannot open file /a/Ladja.bmp", "Cannot open file /a/Ladja.bmp."},
        {"JPEG error #53", "JPEG error #53."},
        {"Stream read error.", "Stream read error."},
        {"Path ends in /", "Path ends in /."},
        {"Surprise!", "Surprise!"},
        {"(brackets)", "(brackets)"},
        {"dash-", "dash-"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TApplication::ErrorBoxText(c.message), c.shown);
}

}  // namespace
}  // namespace zenk::testing
