// The device's dialogs and toasts drawn in the game: a modal panel over every screen with a
// title, a message, up to two text fields and up to three buttons, and a toast that fades. The
// native services hand their alerts, prompts and toasts here (the desktop has no native ones).
// Typed text lives in this component until the dialog closes and goes only to its completion.
#pragma once

#include "platform/NativeServices.h"
#include "platform/Presentation.h"
#include "platform/World.h"

#include <deque>
#include <string>
#include <vector>

namespace Marvolt {

class NativeDialogs : public lb::Component, public lb::DialogPresenter {
  LB_COMPONENT(NativeDialogs)
public:
  static NativeDialogs* Instance() { return instance_.Get(); }

  lb::Ref<lb::GameObject> dialog;  ///< the modal: backdrop and panel
  lb::Ref<lb::Text> title, message;
  lb::Ref<lb::GameObject> field0, field1;
  lb::Ref<lb::Text> fieldText0, fieldText1;
  lb::Ref<lb::GameObject> button0, button1, button2;
  lb::Ref<lb::Text> label0, label1, label2;
  lb::Ref<lb::GameObject> toast;
  lb::Ref<lb::Text> toastText;
  /// The most characters (code points) a field takes; more typing is ignored.
  int maxLength = 64;
  glm::vec4 textColor{1.0f};
  glm::vec4 placeholderColor{0.55f, 0.57f, 0.7f, 1.0f};

  static void Fields(lb::FieldList<NativeDialogs>& f);
  static void Methods(lb::MethodList<NativeDialogs>& m);
  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  void ShowAlert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                 lb::NativeServices::AlertClosed closed) override;
  void ShowPrompt(lb::PromptKind kind, const std::string& title, const std::string& message,
                  const std::vector<std::string>& placeholders, const std::vector<std::string>& buttons,
                  lb::NativeServices::PromptClosed closed) override;
  void ShowToast(const std::string& message, bool longDuration) override;

  // Button targets.
  void PressButton0() { Press(0); }
  void PressButton1() { Press(1); }
  void PressButton2() { Press(2); }
  void FocusField0() { FocusField(0); }
  void FocusField1() { FocusField(1); }

  /// Seconds a toast stays (the fade included).
  static constexpr float kShortToast = 2.0f, kLongToast = 3.5f, kToastFade = 0.4f;
  /// Adds typed `text` to `into`, keeping at most `limit` code points and dropping control
  /// characters and broken UTF-8.
  static void AppendTyped(std::string& into, const std::string& text, int limit);
  /// Removes the last code point.
  static void EraseLast(std::string& text);
  static int CodePoints(const std::string& text);

private:
  struct Request {
    bool prompt = false;
    lb::PromptKind kind = lb::PromptKind::PlainText;
    std::string title, message;
    std::vector<std::string> placeholders, buttons;
    lb::NativeServices::AlertClosed alertClosed;
    lb::NativeServices::PromptClosed promptClosed;
  };
  void Open(Request request);
  void Press(int index);
  void FocusField(int index);
  void Refresh();
  bool Secured(int field) const;
  static void Wipe(std::string& text);

  std::deque<Request> queue_;
  Request current_;
  bool open_ = false;
  std::vector<std::string> inputs_;
  int activeField_ = 0;
  float caretClock_ = 0.0f;
  float toastLeft_ = 0.0f;
  float toastLength_ = 0.0f;
  static inline lb::Ref<NativeDialogs> instance_;
};

}  // namespace Marvolt
