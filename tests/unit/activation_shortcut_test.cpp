/*
 * Checks two parts of the activation shortcut: the debounce that decides whether a trigger event
 * acts, and the parser that turns text such as "Ctrl+Alt+K" into modifiers, a key and an
 * identifier. The debounce tests pass in made-up instants instead of waiting, and carry the last
 * acting instant from one call to the next.
 */
#include "startup/activation_shortcut.h"

#include <gtest/gtest.h>

#include "vessa/shortcut.h"

namespace kezo {
namespace {

using namespace std::chrono_literals;
using TimePoint = vessa::Clock::TimePoint;

// Which of the events, at these times after a registration at 1 s, act.
std::vector<bool> acting(std::vector<std::chrono::milliseconds> events) {
    // Starting at 1 s leaves room for an event before the registration: -500ms becomes the instant
    // 0.5 s.
    TimePoint last = TimePoint{} + 1s;
    std::vector<bool> out;
    for (std::chrono::milliseconds at : events) {
        out.push_back(shortcut_trigger_passes(last, TimePoint{} + 1s + at));
    }
    return out;
}

TEST(ShortcutDebounce, ThreeHundredMillisecondsAfterTheLastEventThatActed) {
    // The limit is inclusive and counts from the last event that acted. In the fourth case 1250 is
    // refused, so 1350 is measured from 1000, and 350 ms passes; measured from 1250 it would be
    // 100 ms and fail.
    const std::pair<std::vector<std::chrono::milliseconds>, std::vector<bool>> cases[] = {
        {{100ms}, {false}},                               // right after registration
        {{1000ms, 1250ms}, {true, false}},                // 250 ms apart: one toggle
        {{1000ms, 1300ms}, {true, true}},                 // 300 ms apart: two
        {{1000ms, 1250ms, 1350ms}, {true, false, true}},  // an ignored event moves nothing
        {{1000ms, 1000ms}, {true, false}},                // press and release at once
        {{-500ms, 200ms, 300ms}, {false, false, true}},   // a clock that went back
    };
    for (const auto& [events, expected] : cases) {
        EXPECT_EQ(acting(events), expected) << events.size() << " events from " << events[0];
    }
}

TEST(ShortcutDebounce, ClockGoingBackNeverActsAndKeepsTheStoredInstant) {
    TimePoint last = TimePoint{} + 10s;
    // The event lies 8 s before the stored instant. Had the refusal stored 2 s, later events would
    // be measured from the wrong point.
    EXPECT_FALSE(shortcut_trigger_passes(last, TimePoint{} + 2s));
    EXPECT_EQ(last, TimePoint{} + 10s);
}

struct Parsed {
    const char* text;
    std::uint32_t modifiers;
    const char* key;
};

TEST(ShortcutParser, ModifiersAndOneKeyInAnyCase) {
    using namespace vessa;
    // The expected key is the parser's own spelling, whatever case was typed: "space" gives
    // "Space". Blanks around parts are dropped, and a key without modifiers is accepted.
    const Parsed cases[] = {
        {"Ctrl+Alt+K", kModifierCtrl | kModifierAlt, "K"},
        {"ctrl+alt+k", kModifierCtrl | kModifierAlt, "K"},
        {"CmdOrCtrl+Shift+F12", kModifierCtrl | kModifierShift, "F12"},
        {"super+space", kModifierSuper, "Space"},
        {"Alt+F1", kModifierAlt, "F1"},
        {"Shift+F24", kModifierShift, "F24"},
        {"Ctrl+0", kModifierCtrl, "0"},
        {"Ctrl+9", kModifierCtrl, "9"},
        {"Ctrl+ENTER", kModifierCtrl, "Enter"},
        {"Alt+Escape", kModifierAlt, "Escape"},
        {"Ctrl+Tab", kModifierCtrl, "Tab"},
        {"Ctrl+Up", kModifierCtrl, "Up"},
        {"Ctrl+down", kModifierCtrl, "Down"},
        {"Ctrl+Left", kModifierCtrl, "Left"},
        {"Ctrl+Right", kModifierCtrl, "Right"},
        {" Ctrl + Alt + K ", kModifierCtrl | kModifierAlt, "K"},
        {"F5", 0, "F5"},
    };
    for (const Parsed& c : cases) {
        Result<Shortcut> parsed = parse_shortcut(c.text);
        // Must stop the test on failure, since the lines below read the parsed value.
        ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
        EXPECT_EQ(parsed->modifiers, c.modifiers) << c.text;
        EXPECT_EQ(parsed->key, c.key) << c.text;
    }
}

TEST(ShortcutParser, ErrorsNameTheBadPart) {
    // Empty parts are named by their place, counted from 1: "Ctrl++K" splits into "Ctrl", "" and
    // "K", so the error names part 2. "Ctrl+Alt" ends without a key, and "K+Ctrl" has its key
    // before the end.
    const std::pair<const char*, const char*> cases[] = {
        {"Ctrl+Nope", "`Nope`"},     {"Hyper+K", "`Hyper`"},
        {"Ctrl+Alt", "`Alt`"},       {"K+Ctrl", "`K`"},
        {"Ctrl+Ctrl+K", "`Ctrl`"},   {"Ctrl++K", "part 2"},
        {"Ctrl+K+", "part 3"},       {"", "part 1"},
        {"Ctrl+F25", "`F25`"},       {"Ctrl+F0", "`F0`"},
        {"Ctrl+F01", "`F01`"},       {"Ctrl+KK", "`KK`"},
        {"Ctrl+Return", "`Return`"},
    };
    for (const auto& [text, part] : cases) {
        vessa::Result<vessa::Shortcut> parsed = vessa::parse_shortcut(text);
        ASSERT_FALSE(parsed) << text;
        EXPECT_NE(parsed.error().find(part), std::string::npos) << text << ": " << parsed.error();
    }
}

TEST(ShortcutParser, EqualShortcutsHaveEqualIdentifiersOthersDiffer) {
    auto id = [](const char* text) { return vessa::parse_shortcut(text).value().id; };
    EXPECT_EQ(vessa::parse_shortcut("Ctrl+Alt+K").value(),
              vessa::parse_shortcut("alt+CmdOrCtrl+k").value());
    const char* distinct[] = {"Ctrl+K", "Alt+K",      "Ctrl+Alt+K", "Ctrl+L",  "Ctrl+F1",
                              "Ctrl+1", "Ctrl+Space", "Super+K",    "Shift+K", "K"};
    for (const char* a : distinct) {
        for (const char* b : distinct) {
            // One side becomes a std::string so that the texts are compared, not the pointers.
            // Each of the 10 texts also meets itself, which checks that parsing twice gives the
            // same identifier.
            EXPECT_EQ(id(a) == id(b), std::string(a) == b) << a << " / " << b;
        }
    }
}

}  // namespace
}  // namespace kezo
