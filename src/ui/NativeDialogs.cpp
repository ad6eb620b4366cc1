// The in-game dialogs: one open at a time (later requests wait their turn), keys captured while
// open, typing into the active field, and the toast's fade on real time (a paused game still
// shows it). Entered texts are neither logged, stored nor put in an event.
#include "ui/NativeDialogs.h"

#include "platform/Interface.h"
#include "platform/Log.h"
#include "platform/SingleInstance.h"

#include <algorithm>
#include <cmath>

namespace Marvolt {

namespace {

void ShowDialogPart(const lb::Ref<lb::GameObject>& o, bool shown) {
  if (lb::GameObject* g = o.Get()) g->SetActive(shown);
}

// The length of the UTF-8 sequence that starts with `c`, or 0 when `c` starts none.
int SequenceLength(unsigned char c) {
  if (c < 0x80) return 1;
  if ((c & 0xe0) == 0xc0) return c >= 0xc2 ? 2 : 0;
  if ((c & 0xf0) == 0xe0) return 3;
  if ((c & 0xf8) == 0xf0) return c <= 0xf4 ? 4 : 0;
  return 0;
}

constexpr const char* kDot = "\xe2\x80\xa2";  // U+2022, what a secured field shows per character

}  // namespace

void NativeDialogs::Fields(lb::FieldList<NativeDialogs>& f) {
  f("dialog", &NativeDialogs::dialog)("title", &NativeDialogs::title)("message", &NativeDialogs::message)(
      "field0", &NativeDialogs::field0)("field1", &NativeDialogs::field1)("fieldText0", &NativeDialogs::fieldText0)(
      "fieldText1", &NativeDialogs::fieldText1)("button0", &NativeDialogs::button0)("button1", &NativeDialogs::button1)(
      "button2", &NativeDialogs::button2)("label0", &NativeDialogs::label0)("label1", &NativeDialogs::label1)(
      "label2", &NativeDialogs::label2)("toast", &NativeDialogs::toast)("toastText", &NativeDialogs::toastText)(
      "maxLength", &NativeDialogs::maxLength)("textColor", &NativeDialogs::textColor)("placeholderColor",
                                                                                      &NativeDialogs::placeholderColor);
}

void NativeDialogs::Methods(lb::MethodList<NativeDialogs>& m) {
  m("PressButton0", &NativeDialogs::PressButton0)("PressButton1", &NativeDialogs::PressButton1)(
      "PressButton2", &NativeDialogs::PressButton2)("FocusField0", &NativeDialogs::FocusField0)(
      "FocusField1", &NativeDialogs::FocusField1);
}

void NativeDialogs::Awake() {
  if (!lb::KeepFirstInstance(instance_, this)) return;
  ShowDialogPart(dialog, false);
  ShowDialogPart(toast, false);
  lb::SetDialogPresenter(this);
}

void NativeDialogs::OnDestroy() {
  if (instance_.Get() != this) return;
  lb::ReleaseInstance(instance_, this);
  lb::RemoveDialogPresenter(this);
  if (open_) world().interface().ReleaseKeys();
  // Whoever waited on an open or queued dialog belongs to the game that is going away too.
  for (std::string& s : inputs_) Wipe(s);
  queue_.clear();
  open_ = false;
}

void NativeDialogs::ShowAlert(const std::string& t, const std::string& m, const std::vector<std::string>& buttons,
                              lb::NativeServices::AlertClosed closed) {
  Request r;
  r.title = t;
  r.message = m;
  r.buttons = buttons;
  r.alertClosed = std::move(closed);
  Open(std::move(r));
}

void NativeDialogs::ShowPrompt(lb::PromptKind kind, const std::string& t, const std::string& m,
                               const std::vector<std::string>& placeholders, const std::vector<std::string>& buttons,
                               lb::NativeServices::PromptClosed closed) {
  Request r;
  r.prompt = true;
  r.kind = kind;
  r.title = t;
  r.message = m;
  r.placeholders = placeholders;
  // A login prompt always has its two fields; a one-field prompt one.
  r.placeholders.resize(kind == lb::PromptKind::Login ? 2 : 1);
  r.buttons = buttons;
  r.promptClosed = std::move(closed);
  Open(std::move(r));
}

void NativeDialogs::Open(Request request) {
  if (request.buttons.empty()) request.buttons = {"Ok"};
  if (request.buttons.size() > 3) {
    lb::Log::Warning("dialogs: \"", request.title, "\" has ", request.buttons.size(), " buttons; showing the first 3");
    request.buttons.resize(3);
  }
  if (open_) {
    queue_.push_back(std::move(request));
    return;
  }
  current_ = std::move(request);
  open_ = true;
  inputs_.assign(current_.prompt ? current_.placeholders.size() : 0, std::string());
  activeField_ = 0;
  caretClock_ = 0.0f;
  world().interface().CaptureKeys(current_.prompt);
  if (title) title->text = current_.title;
  if (message) message->text = current_.message;
  const lb::Ref<lb::GameObject>* buttons[] = {&button0, &button1, &button2};
  const lb::Ref<lb::Text>* labels[] = {&label0, &label1, &label2};
  for (std::size_t i = 0; i < 3; ++i) {
    const bool used = i < current_.buttons.size();
    ShowDialogPart(*buttons[i], used);
    if (used && *labels[i]) (*labels[i])->text = current_.buttons[i];
  }
  ShowDialogPart(field0, inputs_.size() > 0);
  ShowDialogPart(field1, inputs_.size() > 1);
  ShowDialogPart(dialog, true);
  Refresh();
}

bool NativeDialogs::Secured(int field) const {
  return current_.kind == lb::PromptKind::SecuredText || (current_.kind == lb::PromptKind::Login && field == 1);
}

void NativeDialogs::Refresh() {
  const lb::Ref<lb::Text>* texts[] = {&fieldText0, &fieldText1};
  const bool caretOn = std::fmod(caretClock_, 1.0f) < 0.5f;
  for (int i = 0; i < 2 && i < int(inputs_.size()); ++i) {
    lb::Text* t = texts[i]->Get();
    if (!t) continue;
    const std::string& typed = inputs_[std::size_t(i)];
    const std::string caret = i == activeField_ && caretOn ? "|" : " ";
    if (typed.empty()) {
      // The placeholder shows until something is typed, with the caret before it.
      t->text = caret + current_.placeholders[std::size_t(i)];
      t->color = placeholderColor;
      continue;
    }
    std::string shown;
    if (Secured(i)) {
      for (int k = CodePoints(typed); k > 0; --k) shown += kDot;
    } else {
      shown = typed;
    }
    t->text = shown + caret;
    t->color = textColor;
  }
}

void NativeDialogs::Update() {
  const float dt = world().time().unscaledDeltaTime;
  if (toastLeft_ > 0.0f) {
    toastLeft_ -= dt;
    if (toastLeft_ <= 0.0f) {
      ShowDialogPart(toast, false);
    } else if (lb::GameObject* g = toast.Get()) {
      // Fades in and out over kToastFade at each end.
      const float shown = toastLength_ - toastLeft_;
      const float alpha = std::clamp(std::min(shown, toastLeft_) / kToastFade, 0.0f, 1.0f);
      if (auto* image = g->GetComponent<lb::Image>()) image->color.a = 0.92f * alpha;
      if (toastText) toastText->color.a = alpha;
    }
  }
  if (!open_) return;
  caretClock_ += dt;
  const lb::InputState& keys = world().interface().CapturedKeys();
  if (current_.prompt && !inputs_.empty()) {
    std::string& field = inputs_[std::size_t(activeField_)];
    if (keys.KeyDown(lb::Key::Backspace)) EraseLast(field);
    AppendTyped(field, keys.text, maxLength);
    if (keys.KeyDown(lb::Key::Tab)) FocusField((activeField_ + 1) % int(inputs_.size()));
  }
  // Enter answers with the last button (Ok), Escape with the first (Cancel); Enter goes to a
  // button instead while one has the keyboard focus.
  if (keys.KeyDown(lb::Key::Escape)) {
    Press(0);
    return;
  }
  if (keys.KeyDown(lb::Key::Enter) && !world().interface().FocusedElement()) {
    Press(int(current_.buttons.size()) - 1);
    return;
  }
  Refresh();
}

void NativeDialogs::FocusField(int index) {
  if (!open_ || index < 0 || index >= int(inputs_.size())) return;
  activeField_ = index;
  caretClock_ = 0.0f;
  Refresh();
}

void NativeDialogs::Press(int index) {
  if (!open_ || index < 0 || index >= int(current_.buttons.size())) return;
  Request done = std::move(current_);
  current_ = Request{};
  std::vector<std::string> inputs = std::move(inputs_);
  inputs_.clear();
  open_ = false;
  world().interface().ReleaseKeys();
  ShowDialogPart(dialog, false);
  // What was shown of the typed text goes with the dialog.
  if (fieldText0) fieldText0->text.clear();
  if (fieldText1) fieldText1->text.clear();
  const std::string& button = done.buttons[std::size_t(index)];
  EmitEvent("ui", {{"op", "DialogClosed"}, {"button", button}});
  if (done.prompt) {
    if (done.promptClosed) done.promptClosed(button, inputs);
  } else if (done.alertClosed) {
    done.alertClosed(button);
  }
  for (std::string& s : inputs) Wipe(s);
  // The completion may have opened the next dialog itself.
  if (!open_ && !queue_.empty()) {
    Request next = std::move(queue_.front());
    queue_.pop_front();
    Open(std::move(next));
  }
}

void NativeDialogs::ShowToast(const std::string& text, bool longDuration) {
  if (toastText) {
    toastText->text = text;
    toastText->color.a = 0.0f;
  }
  toastLength_ = toastLeft_ = longDuration ? kLongToast : kShortToast;
  ShowDialogPart(toast, true);
}

int NativeDialogs::CodePoints(const std::string& text) {
  int n = 0;
  for (unsigned char c : text) n += (c & 0xc0) != 0x80;
  return n;
}

void NativeDialogs::AppendTyped(std::string& into, const std::string& text, int limit) {
  int count = CodePoints(into);
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    int len = SequenceLength(c);
    bool ok = len > 0 && i + std::size_t(len) <= text.size();
    for (int k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(text[i + std::size_t(k)]) & 0xc0) == 0x80;
    if (!ok) {
      ++i;  // a broken byte is dropped, the rest still typed
      continue;
    }
    const bool control = c < 0x20 || c == 0x7f || (c == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0);
    if (!control && count < limit) {
      into.append(text, i, std::size_t(len));
      ++count;
    }
    i += std::size_t(len);
  }
}

void NativeDialogs::EraseLast(std::string& text) {
  while (!text.empty()) {
    const unsigned char c = static_cast<unsigned char>(text.back());
    text.pop_back();
    if ((c & 0xc0) != 0x80) return;
  }
}

void NativeDialogs::Wipe(std::string& text) {
  std::fill(text.begin(), text.end(), '\0');
  text.clear();
}

}  // namespace Marvolt
