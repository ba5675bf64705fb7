/*
 * Turns the avalanche track's JSON data into an AvalancheGrid with one resolved chord for each
 * bar. read_avalanche_grid loads the text, parse_avalanche_grid parses it, and build checks the
 * lengths and follows each bar through block, progression and chord name to chord_named, which
 * gets its notes from pitch_class. Failed checks come back as failed Results, while missing keys
 * and wrong types throw JSON exceptions that only parse_avalanche_grid catches, so build has to
 * run inside its try block.
 */
#include "avalanche_grid.h"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

namespace music {
namespace {

using nlohmann::json;

// Starts from the letter's distance above C in semitones and moves it by one for each sharp or
// flat, so "Bb" is 11 - 1 = 10. Letters must be upper case.
kezo::Result<int> pitch_class(const std::string& note) {
    static const std::map<char, int> letters{{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5},
                                             {'G', 7}, {'A', 9}, {'B', 11}};
    if (note.empty() || !letters.contains(note[0])) {
        return kezo::failure<int>("unknown note name \"" + note + "\"");
    }
    int pc = letters.at(note[0]);
    for (size_t i = 1; i < note.size(); i++) {
        if (note[i] == '#') {
            pc++;
        } else if (note[i] == 'b') {
            pc--;
        } else {
            return kezo::failure<int>("unknown note name \"" + note + "\"");
        }
    }
    // In C++ the remainder keeps the sign, so "Cb" arrives as -1 and needs the added 12 to become
    // 11. "B#" goes from 12 to 0.
    return ((pc % 12) + 12) % 12;
}

kezo::Result<GridChord> chord_named(const json& doc, const std::string& name) {
    const json& roots = doc.at("AV_ROOT");
    const json& chords = doc.at("chords");
    // Tested first so that the error can name the chord, where at() would throw.
    if (!roots.contains(name) || !chords.contains(name)) {
        return kezo::failure<GridChord>("chord \"" + name + "\" has no root or no notes");
    }
    GridChord chord;
    chord.name = name;
    chord.root_hz = roots.at(name).get<double>();
    if (!(chord.root_hz > 20.0 && chord.root_hz < 200.0)) {
        return kezo::failure<GridChord>("root of \"" + name + "\" is out of the bass range");
    }
    for (const json& note : chords.at(name)) {
        auto pc = pitch_class(note.get<std::string>());
        if (!pc) {
            return kezo::failure<GridChord>(pc.error());
        }
        chord.pitch_classes.push_back(pc.value());
    }
    // tones_from in avalanche_track.cpp searches upwards until it has enough chord tones, so a
    // chord without any would keep it looping.
    if (chord.pitch_classes.size() < 3) {
        return kezo::failure<GridChord>("chord \"" + name + "\" has fewer than three notes");
    }
    return chord;
}

kezo::Result<AvalancheGrid> build(const json& doc) {
    AvalancheGrid grid;
    grid.sample_rate = doc.at("sample_rate").get<int>();
    grid.beat_frames = doc.at("beat_frames").get<int64_t>();
    grid.beats_per_bar = doc.at("beats_per_bar").get<int>();
    grid.bar_frames = doc.at("bar_frames").get<int64_t>();
    grid.bars = doc.at("bars").get<int>();
    grid.lead_in_frames = doc.at("lead_in_frames").get<int64_t>();
    // Bars and lead-in must be positive and the lead-in must fit in the loop, so a bar length of
    // zero fails here too.
    if (grid.bar_frames != grid.beat_frames * grid.beats_per_bar || grid.bars <= 0 ||
        grid.lead_in_frames <= 0 || grid.lead_in_frames > grid.bar_frames * grid.bars) {
        return kezo::failure<AvalancheGrid>("bar, beat and lead-in lengths do not agree");
    }
    auto blocks = doc.at("AV_BLK").get<std::vector<int>>();
    auto chord_of_bar = doc.at("AV_CHORD_OF_BAR").get<std::vector<int>>();
    const json& progressions = doc.at("AV_PROGS");
    int block_bars = static_cast<int>(chord_of_bar.size());
    // This keeps bar / block_bars inside `blocks` in the loop below, and rules out a division by
    // zero.
    if (block_bars == 0 || static_cast<int>(blocks.size()) * block_bars != grid.bars) {
        return kezo::failure<AvalancheGrid>("blocks times bars a block is not the bar count");
    }
    for (int bar = 0; bar < grid.bars; bar++) {
        // With 8 bars a block, bar 19 takes blocks[2] here and chord_of_bar[3] below.
        int prog = blocks[bar / block_bars];
        if (prog < 0 || prog >= static_cast<int>(progressions.size())) {
            return kezo::failure<AvalancheGrid>("block names a progression that does not exist");
        }
        const json& chords = progressions.at(prog);
        int index = chord_of_bar[bar % block_bars];
        if (index < 0 || index >= static_cast<int>(chords.size())) {
            return kezo::failure<AvalancheGrid>("bar names a chord its progression lacks");
        }
        auto chord = chord_named(doc, chords.at(index).get<std::string>());
        if (!chord) {
            return kezo::failure<AvalancheGrid>(chord.error());
        }
        grid.bar_chords.push_back(chord.value());
    }
    return grid;
}

}  // namespace

kezo::Result<AvalancheGrid> parse_avalanche_grid(const std::string& json_text) {
    // The last argument turns parse exceptions off, so bad text gives a discarded value instead.
    json doc = json::parse(json_text, nullptr, false);
    if (doc.is_discarded()) {
        return kezo::failure<AvalancheGrid>("the avalanche grid is not valid JSON");
    }
    try {
        return build(doc);
    } catch (const json::exception& e) {
        return kezo::failure<AvalancheGrid>(std::string("the avalanche grid is incomplete: ") +
                                            e.what());
    }
}

kezo::Result<AvalancheGrid> read_avalanche_grid(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return kezo::failure<AvalancheGrid>("Can't read " + path);
    }
    std::stringstream text;
    // An empty file leaves an empty string, which the parser then reports as invalid JSON.
    text << in.rdbuf();
    auto grid = parse_avalanche_grid(text.str());
    if (!grid) {
        return kezo::failure<AvalancheGrid>(path + ": " + grid.error());
    }
    return grid;
}

}  // namespace music
