/*
 * Plays a championship through the game's own screens and reports it as JSON or as text.
 * PlaySeason drives the menus with UiDriver, then repeats one cycle: championship screen, race,
 * finish screen, championship screen. The store carries the season between rounds, so a run picks
 * up at the calendar number it finds there. SeasonCommand parses the words, opens the store and
 * formats the report.
 */
#include "apps/sim/season_command.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ostream>

#include <nlohmann/json.hpp>

#include "apps/sim/args.h"
#include "apps/sim/online_services.h"
#include "apps/sim/sim_store.h"
#include "apps/sim/ui_driver.h"
#include "core/circuit_catalogue.h"
#include "core/names.h"
#include "core/prefs_keys.h"
#include "platform/engine/runtime.h"
#include "platform/input/virtual_input.h"
#include "platform/prefs/player_prefs.h"
#include "race/dot_truck_controller.h"
#include "race/finish_race.h"
#include "scenes/menus/championship_scene.h"
#include "scenes/race_kit.h"
#include "scenes/scenes.h"
#include "standings/championship.h"
#include "standings/positions_controller.h"
#include "standings/race_result.h"
#include "standings/race_rules.h"

namespace torvex::sim {
namespace {

constexpr double kSplashSeconds = 2.1;  // (s) the splash shows for 2 s, then the main menu

// Null when the active scene has no championship screen. The pointer comes from that scene, so it
// has to be fetched again after a scene change.
Championship* Screen(Runtime& rt) {
    const auto* parts = rt.scenes().active().FindSystem<menus::ChampionshipParts>();
    return parts ? parts->screen : nullptr;
}

// Slot 0 is the player and 1 to 4 are the opponents, the order of kChampionshipDrivers, which the
// output relies on to put names to the numbers.
std::array<int, 5> StoredPoints(const PreferenceStore& store) {
    std::array<int, 5> points{};
    points[0] = store.GetInt(prefkeys::kPointsDriver);
    for (int i = 1; i <= 4; ++i) points[static_cast<size_t>(i)] = store.GetInt(prefkeys::PointsIAKey(i));
    return points;
}

/// `text` padded with spaces to `width` characters (UTF-8: "España" is six).
std::string Padded(const std::string& text, size_t width) {
    size_t chars = 0;
    // Counts each byte except UTF-8 continuation bytes (10xxxxxx): "España" has 7 bytes but 6
    // characters, so a width of 15 adds 9 spaces. A longer text gets none, as the unsigned
    // subtraction would wrap below zero.
    for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
    return text + std::string(chars < width ? width - chars : 0, ' ');
}

/// Releases the virtual input before and after: no key held from another run steers this one.
struct InputReleased {
    InputReleased() { Input().Reset(); }
    ~InputReleased() { Input().Reset(); }
};

}  // namespace

Result<SeasonReport> PlaySeason(PreferenceStore& store, const SeasonOptions& options) {
    ScopedPlayerPrefs usePrefs(store);
    // Declared before the runtime, so its destructor runs after the runtime is gone, on the early
    // error returns too.
    InputReleased released;
    // What circuit selection would store: the opponents read it in every round.
    if (options.difficulty) store.SetInt(prefkeys::kDifficulty, *options.difficulty);
    SeasonReport report;
    // Read back from the store, so that the report tells the difficulty in force even when no
    // option set it; 1 when the key is absent.
    report.difficulty = store.HasKey(prefkeys::kDifficulty) ? store.GetInt(prefkeys::kDifficulty) : 1;

    RuntimeConfig config;
    config.seed = options.seed;
    Runtime rt(config);
    RegisterScenes(rt.scenes());
    OnlineServices online(rt);
    const auto wallStart = std::chrono::steady_clock::now();

    UiDriver ui(rt, store);
    auto failed = [](const std::string& where, const Status& s) { return Fail(where + ": " + s.error()); };
    ui.Start();
    ui.Wait(kSplashSeconds);
    for (const char* h : {"Play", "Championship"})
        if (Status s = ui.Press(h); !s) return failed("the menus", s);
    if (Status s = ui.Expect(std::string(scene_names::kChampionship)); !s) return failed("the menus", s);
    Championship* screen = Screen(rt);
    // A store whose season has ended has no round left to play, so a new championship is started
    // first. The press may rebuild the screen, hence the second Screen().
    if (screen && screen->calendar() >= Championship::kSeasonOver) {
        if (Status s = ui.Press("Restart"); !s) return failed("a new championship", s);
        screen = Screen(rt);
    }

    // options.rounds counts the rounds of this run, not calendar numbers: with 2, a store standing
    // at calendar 5 plays from 5 on, two rounds at most. A null screen also ends the loop and is
    // reported after it.
    for (int n = 0; n < options.rounds && screen && screen->calendar() < Championship::kSeasonOver; ++n) {
        SeasonRound round;
        round.fecha = screen->calendar();
        const Circuit* circuit = CircuitCatalogue::ByCalendar(round.fecha);
        if (!circuit) return Fail("round " + std::to_string(round.fecha) + ": no circuit has that calendar number");
        round.scene = std::string(circuit->scene);
        const std::string where = "round " + std::to_string(round.fecha) + " (" + round.scene + ")";
        if (Status s = ui.Press("NextRace"); !s) return failed(where, s);
        if (Status s = ui.Expect(round.scene); !s) return failed(where, s);
        if (Status s = ui.Race(); !s) return failed(where, s);
        const RaceParts* race = rt.scenes().active().FindSystem<RaceParts>();
        // A successful ui.Race() does not prove a finish: the race may have reached the driver's
        // time limit, so the finish screen itself is tested.
        if (!race->finish->shown())
            return Fail(where + ": the race did not finish in " + std::to_string(static_cast<int>(UiDriver::kLongestRace)) +
                        " s of game time");
        // Has to be read before the NextRace press below, which leaves the race scene it comes
        // from.
        const RaceResult* result = race->positions->result();
        if (!result) return Fail(where + ": the finish screen showed no result");
        round.position = result->player().place;
        for (const CarResult& c : result->cars) {
            // Listing order: the player first, then the opponents in car order.
            const size_t k = c.player() ? 0 : static_cast<size_t>(c.car) + 1;
            // The player goes to slot 0, opponent car 0 to slot 1 and car 3 to slot 4. The arrays
            // hold five, so an opponent's car index must stay within 0 to 3.
            round.places[k] = c.place;
            round.awarded[k] = c.points;
        }
        if (Status s = ui.Press("NextRace"); !s) return failed(where, s);
        if (Status s = ui.Expect(std::string(scene_names::kChampionship)); !s) return failed(where, s);
        // Stored totals, unlike awarded, which comes from this round's result. They are read once
        // the championship screen is back, so that what the press on the finish screen stored is
        // included.
        round.points = StoredPoints(store);
        report.rounds.push_back(std::move(round));
        screen = Screen(rt);
    }
    if (!screen) return Fail("the championship screen has no Championship on it");

    for (const Drivers& d : screen->standings()) report.table.emplace_back(d.driver, d.points);
    if (report.table.empty())  // no points stored yet: everyone on 0, in listing order
        for (std::string_view name : kChampionshipDrivers) report.table.emplace_back(std::string(name), 0);
    report.over = screen->calendar() >= Championship::kSeasonOver;
    report.prize = screen->prizePaid();
    report.coinsBalance = store.GetInt(prefkeys::kCoins);
    report.champ = store.GetInt(prefkeys::kChamp);
    report.simSeconds = rt.time().fixedTime;
    report.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return report;
}

// Exit status 2 stands for bad arguments or a store that cannot be opened, 3 for a season that
// broke off; in that case no report is printed, not even for the rounds already played.
int SeasonCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
    Args args(words);
    auto prefsFile = args.TakeOption("--prefs");
    auto seed = args.TakeInt("--seed", 0, 0x7fffffffffffffff);
    auto difficulty = args.TakeInt("--difficulty", 1, 3);
    auto rounds = args.TakeInt("--rounds", 1, CircuitCatalogue::kCalendarRounds);
    const bool json = args.TakeFlag("--json");
    auto fail = [&err](const std::string& why, int status) {
        err << "torvex-sim season: " << why << "\n";
        return status;
    };
    if (!args.error().empty()) return fail(args.error(), 2);
    if (!args.rest().empty()) return fail("unexpected '" + args.rest().front() + "'", 2);
    SeasonOptions o;
    if (seed) o.seed = static_cast<uint64_t>(*seed);
    // Left unset when not given, so that PlaySeason keeps the store's own difficulty.
    if (difficulty) o.difficulty = static_cast<int>(*difficulty);
    if (rounds) o.rounds = static_cast<int>(*rounds);

    Result<PreferenceStore> store = OpenSimStore(prefsFile);
    if (!store) return fail(store.error(), 2);
    Result<SeasonReport> played = PlaySeason(*store, o);
    if (!played) return fail(played.error(), 3);
    const SeasonReport& r = *played;

    if (json) {
        nlohmann::json rounds_ = nlohmann::json::array();
        // Puts names to the slots of a per-driver array. The JSON object sorts its keys by name,
        // so the listing order is not kept.
        auto byDriver = [](const std::array<int, 5>& values) {
            nlohmann::json byName = nlohmann::json::object();
            for (size_t k = 0; k < values.size(); ++k) byName[std::string(kChampionshipDrivers[k])] = values[k];
            return byName;
        };
        for (const SeasonRound& round : r.rounds) {
            rounds_.push_back({{"fecha", round.fecha},
                               {"scene", round.scene},
                               {"position", round.position},
                               {"places", byDriver(round.places)},
                               {"awarded", byDriver(round.awarded)},
                               {"points", byDriver(round.points)}});
        }
        nlohmann::json table = nlohmann::json::array();
        // Pairs in an array rather than an object, because the order of the rows carries the
        // standings.
        for (const auto& [name, points] : r.table) table.push_back({name, points});
        nlohmann::json j = {{"rounds", rounds_},
                            {"final", table},
                            {"over", r.over},
                            {"prize", r.prize},
                            {"coins_balance", r.coinsBalance},
                            {"champ", r.champ},
                            {"difficulty", r.difficulty},
                            {"seed", o.seed},
                            {"sim_seconds", std::round(r.simSeconds * 1000) / 1000},
                            {"wall_seconds", std::round(r.wallSeconds * 1000) / 1000}};
        out << j.dump() << "\n";
        return 0;
    }
    char line[160];
    for (const SeasonRound& round : r.rounds) {
        // snprintf pads the numbers; the names go through Padded instead, since printf widths
        // count bytes.
        std::snprintf(line, sizeof line, "round %2d  ", round.fecha);
        out << line << Padded(round.scene, 15) << "P" << round.position << " ";
        for (size_t k = 0; k < round.points.size(); ++k) {
            std::snprintf(line, sizeof line, " %3d", round.points[k]);
            out << "  " << kChampionshipDrivers[k] << line;
        }
        out << "\n";
    }
    out << (r.over ? "final standings:\n" : "standings, the season not over:\n");
    for (size_t row = 0; row < r.table.size(); ++row) {
        std::snprintf(line, sizeof line, "%4d\n", r.table[row].second);
        out << "  " << row + 1 << ". " << Padded(r.table[row].first, 6) << " " << line;
    }
    out << "prize: " << r.prize << " coins\ncoins: " << r.coinsBalance << "\n";
    return 0;
}

}  // namespace torvex::sim
