// SPDX-License-Identifier: Zlib
#pragma once
// The application object and its forms. TApplication runs the one message loop: it hands
// pending host messages to the forms and, whenever none is pending, calls OnIdle. An exception
// that escapes any handler is shown once in the default error box and the loop goes on, unless
// it ended the main form's activation and left no idle handler: nothing would ever run, so the
// host's dead end (Host::ShowDeadEnd) follows the box and ends the program. The
// application destroys its forms when it is itself destroyed, the last created first. Exactly
// one application lives at a time, reachable as `Application`.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/Host.h"
#include "platform/Classes.h"

namespace zenk {

enum class TBorderStyle { bsSizeable, bsNone };
enum class TFormStyle { fsNormal, fsStayOnTop };
enum TBorderIcon : std::uint8_t { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };

using TCursor = std::int32_t;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;

using TColor = std::int32_t;
inline constexpr TColor clBlack = 0;

// A form's stored description, read when the form is made, before OnCreate.
struct TFormDescription {
    TBorderStyle BorderStyle = TBorderStyle::bsSizeable;
    std::uint8_t BorderIcons = biSystemMenu | biMinimize | biMaximize;
    TFormStyle FormStyle = TFormStyle::fsNormal;
    std::string Caption;
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t ClientWidth = 0;
    std::int32_t ClientHeight = 0;
    TNotifyEvent OnCreate;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDestroy;
};

class TForm : public TObject {
public:
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;
    ~TForm() override;

    [[nodiscard]] const TFormDescription& Description() const { return description_; }
    [[nodiscard]] TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor) { cursor_ = cursor; }
    [[nodiscard]] TColor Color() const { return color_; }
    void SetColor(TColor color) { color_ = color; }
    // The window, made when the form is first shown; 0 before, or when it could not be made.
    [[nodiscard]] WindowHandle Handle() const { return window_; }
    [[nodiscard]] bool Visible() const { return visible_; }

    // Makes the window with the stored settings, if it has none yet.
    void Show();
    // On the main form: ends the application once the running handler returns.
    void Close();

protected:
    explicit TForm(TFormDescription description);

private:
    friend class TApplication;
    void DoCreate();
    void DoActivate();
    void DoDestroy();

    TFormDescription description_;
    TCursor cursor_ = crDefault;
    TColor color_ = clBlack;
    WindowHandle window_ = 0;
    bool visible_ = false;
};

// The idle handler: (sender, Done).
using TIdleEvent = TMethod<TObject*, bool&>;

class TApplication : public TObject {
public:
    TApplication();
    ~TApplication() override;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    void Initialize();
    [[nodiscard]] const std::string& Title() const { return title_; }
    void SetTitle(std::string title) { title_ = std::move(title); }

    // Makes a form of class T, stores it in `reference`, then calls its OnCreate. The first
    // form made is the main form. An exception from OnCreate is shown and the form is kept.
    template <class T>
    void CreateForm(T*& reference) {
        auto form = std::make_unique<T>();
        reference = form.get();
        AdoptForm(std::move(form));
    }

    // Shows and activates the main form (once), then runs the message loop until it is closed,
    // which ends the loop after the handler that closed it. An OnIdle handler that leaves Done
    // True lets the loop sleep until the next message; one that sets it False is called again
    // at the next message or the next tick of the millisecond clock (the host's WaitIdle), so
    // that a handler polling the clock misses no tick and keeps no core busy.
    void Run();
    void Terminate() { terminated_ = true; }
    [[nodiscard]] bool Terminated() const { return terminated_; }

    [[nodiscard]] TForm* MainForm() const { return forms_.empty() ? nullptr : forms_[0].get(); }
    [[nodiscard]] TIdleEvent OnIdle() const { return onIdle_; }
    void SetOnIdle(TIdleEvent handler) { onIdle_ = handler; }

    // The default error box for an exception that escaped a handler: caption Title, text the
    // message with a full stop added when its last character sorts after '.'. Returns that text.
    std::string ShowException(const std::exception& error);
    // The text ShowException puts into the box.
    [[nodiscard]] static std::string ErrorBoxText(const std::string& message);

private:
    void AdoptForm(std::unique_ptr<TForm> form);
    void Idle();
    // The text of the error box the step ended in, if it did.
    template <typename Step>
    std::optional<std::string> Guarded(Step step);

    std::string title_;
    std::vector<std::unique_ptr<TForm>> forms_;
    TIdleEvent onIdle_;
    bool terminated_ = false;
};

// The application that lives now; null while none does.
extern TApplication* Application;

}  // namespace zenk
