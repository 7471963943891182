/*
 * Turns a script into presses and plays them on the form in order. arm tests the trigger of the
 * press at next_ and hands runNext to schedule_ once it is met; runNext steps on, arms the
 * following press and then performs its own. onStatus and onDetail call arm again with each new
 * text. next_ and scheduled_ have no lock, so these calls and the scheduled ones belong on one
 * thread.
 */
#include "ui/console/press_script.h"

#include <utility>

#include "app/form_dll.h"
#include "base/error.h"

namespace kestrel {

namespace {

struct ActionName {
    const char* name;
    PressAction action;
};
// Read both ways: name to action when parsing, action to name when announcing.
const ActionName kActions[] = {
    {"pause", PressAction::Pause}, {"play", PressAction::Play},     {"skip", PressAction::Skip},
    {"stop", PressAction::Stop},   {"escape", PressAction::Escape}, {"close", PressAction::Close},
};

const char* NameOf(PressAction action) {
    for (const ActionName& a : kActions) {
        if (a.action == action) return a.name;
    }
    return "";
}

bool ParseMs(const std::string& text, uint64_t& ms) {
    // Nine digits at most keep the value below 1,000,000,000, far from overflow. Signs and spaces
    // fail the digit test below.
    if (text.empty() || text.size() > 9) return false;
    ms = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        // "250" goes 2, 25, 250.
        ms = ms * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

// "stop@after:500" splits into button "stop", kind "after" and text "500", which becomes ms = 500
// with text cleared.
ScriptedPress ParsePress(const std::string& item) {
    // It always throws; the return type just lets callers write return fail().
    const auto fail = [&]() -> ScriptedPress {
        throw KestrelError("bad press \"" + item +
                           "\": BUTTON@status:TEXT, @detail:TEXT or @after:MS");
    };
    const size_t at = item.find('@');
    if (at == std::string::npos) return fail();
    ScriptedPress press;
    const std::string button = item.substr(0, at);
    bool known = false;
    for (const ActionName& a : kActions) {
        if (button == a.name) {
            press.action = a.action;
            known = true;
        }
    }
    if (!known) return fail();
    const std::string trigger = item.substr(at + 1);
    // The first colon splits, so TEXT may hold more of them: "skip@status:12:30" waits for
    // "12:30".
    const size_t colon = trigger.find(':');
    if (colon == std::string::npos) return fail();
    const std::string kind = trigger.substr(0, colon);
    press.text = trigger.substr(colon + 1);
    if (kind == "status") {
        press.trigger = ScriptedPress::Trigger::Status;
    } else if (kind == "detail") {
        press.trigger = ScriptedPress::Trigger::Detail;
    } else if (kind == "after" && ParseMs(press.text, press.ms)) {
        press.trigger = ScriptedPress::Trigger::After;
        press.text.clear();
    } else {
        return fail();
    }
    // An empty text is found in every string, so such a press would fire as soon as it was armed.
    if (press.trigger != ScriptedPress::Trigger::After && press.text.empty()) return fail();
    return press;
}

}  // namespace

std::vector<ScriptedPress> ParsePressScript(const std::string& script) {
    std::vector<ScriptedPress> presses;
    size_t start = 0;
    // The last item ends at size(), which sets start to size() + 1 and ends the loop. A closing
    // ';' leaves one empty item, dropped like the one between ";;".
    while (start <= script.size()) {
        size_t end = script.find(';', start);
        if (end == std::string::npos) end = script.size();
        const std::string item = script.substr(start, end - start);
        if (!item.empty()) presses.push_back(ParsePress(item));
        start = end + 1;
    }
    return presses;
}

PressScript::PressScript(std::vector<ScriptedPress> presses, TFormDLL& form, Schedule schedule,
                         std::FILE* out)
    : presses_(std::move(presses)), form_(form), schedule_(std::move(schedule)), out_(out) {}

void PressScript::start() { arm(); }

void PressScript::onStatus(const std::string& text) {
    status_ = text;
    arm();
}

void PressScript::onDetail(const std::string& text) {
    detail_ = text;
    arm();
}

void PressScript::arm() {
    // While a press waits in the queue, new texts must not schedule it again: the second runNext
    // would take the press after it, whatever its trigger.
    if (scheduled_ || next_ >= presses_.size()) return;
    const ScriptedPress& press = presses_[next_];
    uint64_t delay = 0;
    switch (press.trigger) {
        case ScriptedPress::Trigger::Status:
            // Tests the stored text, so one already on show when the press gets its turn counts at
            // once.
            if (status_.find(press.text) == std::string::npos) return;
            break;
        case ScriptedPress::Trigger::Detail:
            if (detail_.find(press.text) == std::string::npos) return;
            break;
        case ScriptedPress::Trigger::After:
            delay = press.ms;
            break;
    }
    scheduled_ = true;
    // The function keeps this, so the object must still exist when it runs.
    schedule_(delay, [this] { runNext(); });
}

void PressScript::runNext() {
    // Taken before next_ moves on; scheduled_ is cleared before arm, which would otherwise return
    // at once.
    const PressAction action = presses_[next_].action;
    ++next_;
    scheduled_ = false;
    std::fprintf(out_, "press: %s\n", NameOf(action));
    std::fflush(out_);
    // The next press is armed first: a pause holds this call until a later press ends it.
    arm();
    perform(action);
}

void PressScript::perform(PressAction action) {
    switch (action) {
        case PressAction::Pause:
            form_.PressRunButton(RunButton::Pause);
            break;
        case PressAction::Play:
            form_.PressRunButton(RunButton::Play);
            break;
        case PressAction::Skip:
            form_.PressRunButton(RunButton::Skip);
            break;
        case PressAction::Stop:
            form_.PressRunButton(RunButton::Stop);
            break;
        case PressAction::Escape:
            form_.CancelKeyPressed();
            break;
        case PressAction::Close:
            form_.FormClose();
            break;
    }
}

}  // namespace kestrel
