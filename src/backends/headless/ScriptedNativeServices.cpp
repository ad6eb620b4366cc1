// The scripted native services: recorded requests and answers from the script.
#include "backends/headless/ScriptedNativeServices.h"

#include "platform/AddressCheck.h"
#include "platform/Log.h"

namespace lb {

// Records each request the game makes as a Call in the public list and answers it from the
// scripted fields. The entry is added before any answer is given, so a request made from inside a
// callback comes later in the list. With drawDialogs on and an in-game layer present, dialogs and
// toasts go to that layer, which then receives the callback; otherwise the callback runs at once,
// before the method returns. The queries here filter the list and return copies, which stay usable
// as more calls are recorded.
std::vector<std::string> ScriptedNativeServices::Opened() const {
  std::vector<std::string> out;
  for (const Call& c : calls)
    if (c.op == "open" && !c.refused) out.push_back(c.address);
  return out;
}

std::vector<ScriptedNativeServices::Call> ScriptedNativeServices::Calls(const std::string& op) const {
  std::vector<Call> out;
  for (const Call& c : calls)
    if (c.op == op) out.push_back(c);
  return out;
}

// A scripted button is returned as it stands, without checking that the dialog offers it. With
// none scripted, {"Cancel", "OK"} gives "OK", and a dialog without buttons gives an empty string.
std::string ScriptedNativeServices::Pressed(const std::vector<std::string>& buttons) const {
  if (!pressButton.empty()) return pressButton;
  return buttons.empty() ? std::string() : buttons.back();
}

void ScriptedNativeServices::Alert(const std::string& title, const std::string& message,
                                   const std::vector<std::string>& buttons, AlertClosed closed) {
  Call c;
  c.op = "alert";
  c.title = title;
  c.buttons = buttons;
  calls.push_back(c);
  // InGameDialogs is asked only when drawDialogs is on; a null layer falls through to the scripted
  // answer.
  if (DialogPresenter* dialogs = drawDialogs ? InGameDialogs() : nullptr)
    return dialogs->ShowAlert(title, message, buttons, std::move(closed));
  if (closed) closed(Pressed(buttons));
}

void ScriptedNativeServices::Prompt(PromptKind kind, const std::string& title, const std::string& message,
                                    const std::vector<std::string>& placeholders,
                                    const std::vector<std::string>& buttons, PromptClosed closed) {
  Call c;
  c.op = "prompt";
  c.kind = kind;
  c.title = title;
  c.buttons = buttons;
  c.placeholders = placeholders;
  calls.push_back(c);
  if (DialogPresenter* dialogs = drawDialogs ? InGameDialogs() : nullptr)
    return dialogs->ShowPrompt(kind, title, message, placeholders, buttons, std::move(closed));
  std::vector<std::string> inputs = enterTexts;
  // The callback gets exactly one text per placeholder: one scripted text for three placeholders
  // is followed by two empty ones, and surplus texts are cut.
  inputs.resize(placeholders.size());
  if (closed) closed(Pressed(buttons), inputs);
}

void ScriptedNativeServices::Toast(const std::string& message, bool longDuration) {
  Call c;
  c.op = "toast";
  c.title = message;
  c.longToast = longDuration;
  calls.push_back(c);
  // A toast has no callback to answer, so without a layer it is just recorded.
  if (DialogPresenter* dialogs = drawDialogs ? InGameDialogs() : nullptr) dialogs->ShowToast(message, longDuration);
}

bool ScriptedNativeServices::OpenUrl(const std::string& address) {
  Call c;
  c.op = "open";
  c.address = address;
  const std::string why = AddressRefusal(address);
  // An empty reason from AddressRefusal means the address is accepted. Refused addresses are
  // recorded too, and Opened leaves them out.
  c.refused = !why.empty();
  if (c.refused) Log::Warning("native: not opening an address: ", why);
  calls.push_back(c);
  return !c.refused;
}

void ScriptedNativeServices::SignIn(std::function<void(bool, const std::string&)> done) {
  Call c;
  c.op = "signin";
  calls.push_back(c);
  // Set before the callback, so IsSignedIn and Alias already give the new state inside it. A
  // scripted failure also ends an earlier sign-in.
  signedIn_ = signInSucceeds;
  if (done) done(signInSucceeds, signInSucceeds ? std::string() : "scripted failure");
}

void ScriptedNativeServices::SignOut() {
  Call c;
  c.op = "signout";
  calls.push_back(c);
  signedIn_ = false;
}

void ScriptedNativeServices::Share(const ShareRequest& request, std::function<void(ShareResult)> done) {
  Call c;
  c.op = "share";
  c.share = request;
  c.hadPicture = request.picture != nullptr;
  // The record keeps no pointer to the picture; hadPicture remembers that there was one. The
  // caller's request is untouched, as this is the copy.
  c.share.picture = nullptr;
  calls.push_back(c);
  if (done) done(shareResult);
}

void ScriptedNativeServices::RequestReview() {
  Call c;
  c.op = "review";
  calls.push_back(c);
}

}  // namespace lb
