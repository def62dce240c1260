// SPDX-License-Identifier: Zlib
#include "platform/Forms.h"

#include <cassert>
#include <new>

#include "platform/SysUtils.h"

namespace zenk {

// Set by the TApplication constructor and cleared by its destructor once all forms are gone, so
// form handlers can still reach it during teardown.
TApplication* Application = nullptr;

// ---- TForm ----

TForm::TForm(TFormDescription description) : description_(std::move(description)) {}

TForm::~TForm() {
    // A zero window_ means that Show never made a window, so there is none to end.
    if (window_ != 0) Host::Current().EndWindow(window_);
}

void TForm::Show() {
    // The window is made on the first Show, from the description as it stands then; later calls
    // only set visible_.
    if (window_ == 0) {
        window_ = Host::Current().MakeWindow(WindowSettings{
            description_.Caption, description_.Left, description_.Top, description_.ClientWidth,
            description_.ClientHeight, description_.BorderStyle == TBorderStyle::bsNone,
            description_.FormStyle == TFormStyle::fsStayOnTop, cursor_ != crNone});
    }
    visible_ = true;
}

void TForm::Close() {
    // Closing the main form ends the application; another form is only hidden and keeps its window
    // for the next Show.
    if (Application != nullptr && Application->MainForm() == this) {
        Application->Terminate();
    } else {
        visible_ = false;
    }
}

void TForm::DoCreate() {
    if (description_.OnCreate) description_.OnCreate(this);
}

void TForm::DoActivate() {
    if (description_.OnActivate) description_.OnActivate(this);
}

void TForm::DoDestroy() {
    if (description_.OnDestroy) description_.OnDestroy(this);
}

// ---- TApplication ----

TApplication::TApplication() {
    assert(Application == nullptr && "only one application may live at a time");
    Application = this;
}

TApplication::~TApplication() {
    // Forms go in reverse order of adoption. Each OnDestroy runs while its form is still whole and
    // listed, and Guarded reports a handler's exception so that the remaining forms are still
    // destroyed.
    while (!forms_.empty()) {
        Guarded([&] { forms_.back()->DoDestroy(); });
        forms_.pop_back();
    }
    Application = nullptr;
}

// Run does not reset this flag, so one set while forms are being created still keeps its loop from
// starting.
void TApplication::Initialize() { terminated_ = false; }

void TApplication::AdoptForm(std::unique_ptr<TForm> form) {
    // The form is stored before OnCreate runs, and it stays adopted even if that handler throws.
    TForm& adopted = *forms_.emplace_back(std::move(form));
    Guarded([&] { adopted.DoCreate(); });
}

void TApplication::Run() {
    TForm* const main = MainForm();
    if (main == nullptr) return;
    main->Show();
    // The form is the application's only one, so it gains the focus, and activates, only once.
    const auto failure = Guarded([&] { main->DoActivate(); });
    Host& host = Host::Current();
    // Nothing would draw or read a key again: without a way out the user would be stuck.
    if (failure && !onIdle_ && host.ShowDeadEnd(title_, *failure)) {
        Terminate();
        return;
    }
    while (!terminated_) {
        HostMessage message;
        // Waiting events are drained before each idle step; the flag is checked again so that
        // polling stops once a close request terminates the application.
        while (!terminated_ && host.PollEvent(message)) {
            if (message == HostMessage::CloseRequest) main->Close();
        }
        if (!terminated_) Idle();
    }
}

void TApplication::Idle() {
    // Stays true when there is no idle handler, so the loop then sleeps in WaitEvent; a handler
    // that clears it gets WaitIdle instead.
    bool done = true;
    if (onIdle_) Guarded([&] { onIdle_(this, done); });
    // The handler may have terminated the application, and waiting now would delay the exit.
    if (terminated_) return;
    if (done) {
        Host::Current().WaitEvent();
    } else {
        Host::Current().WaitIdle();
    }
}

template <typename Step>
std::optional<std::string> TApplication::Guarded(Step step) {
    try {
        step();
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return ShowException(Exception("Out of memory"));
    } catch (const std::exception& error) {
        return ShowException(error);
    }
}

std::string TApplication::ErrorBoxText(const std::string& message) {
    // In ASCII, letters and digits lie above '.', while '!' and '.' itself do not: "Out of memory"
    // gains a full stop, "Failed!" stays. The cast makes UTF-8 bytes from 0x80 up count as above
    // too, even where char is signed.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + '.';
    return message;
}

std::string TApplication::ShowException(const std::exception& error) {
    std::string text = ErrorBoxText(error.what());
    // Null for exceptions of other types, which are shown with an empty cause. The returned text
    // never includes the cause.
    const auto* const own = dynamic_cast<const Exception*>(&error);
    Host::Current().ShowError(title_, text, own != nullptr ? own->Cause() : std::string());
    return text;
}

}  // namespace zenk
