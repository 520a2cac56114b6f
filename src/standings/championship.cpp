/*
 * Runs the championship screen from values kept in the preferences: the round, the points of five
 * drivers, and whether the final prize is still due. Start repairs the stored state first, then
 * fills the table and, once the season is over, hands out trophy and prize before it draws the
 * round and coin texts. NextRace loads the round's circuit, while Restart resets the stored values
 * and reloads this scene, so that Start builds everything afresh.
 */
#include "standings/championship.h"

#include <array>
#include <optional>
#include <variant>

#include "core/circuit_catalogue.h"
#include "core/names.h"
#include "core/prefs_keys.h"
#include "platform/audio/music_player.h"
#include "platform/engine/assert.h"
#include "platform/engine/log.h"
#include "platform/engine/runtime.h"
#include "platform/prefs/player_prefs.h"
#include "standings/race_rules.h"
#include "standings/wallet.h"

namespace torvex {

namespace {

/// The stored int under `key`, any other type read as absent (said in the log).
std::optional<int> Stored(std::string_view key) { return StoredInt(PlayerPrefs(), key, "Championship"); }

/// The points key of row `k` of the listing order: the player, then opponents 1..4.
std::string PointsKey(size_t k) {
    return k == 0 ? std::string(prefkeys::kPointsDriver) : prefkeys::PointsIAKey(static_cast<int>(k));
}

// Slot 0 of the table serves each place outside 1 to 5, which also keeps the index in bounds: 2
// gives "2nd", 0 gives "0th".
std::string Ordinal(int place) {
    static const char* kSuffix[] = {"th", "st", "nd", "rd", "th", "th"};
    return std::to_string(place) + kSuffix[place >= 0 && place <= 5 ? place : 0];
}

/// The music kept across loads, seen from below the screens that own it; null when none.
MusicPlayer* KeptMusic(const Component& asker) {
    GameObject* g = asker.FindObject(objects::kMusic);
    return g ? g->GetComponent<MusicPlayer>() : nullptr;
}

}  // namespace

void Championship::Start() {
    TORVEX_ASSERT(driver.size() == kRows && pointsDriver.size() == kRows, "five rows of names and points");
    for (size_t k = 0; k < kRows; ++k) TORVEX_ASSERT(driver[k] && pointsDriver[k], "every row has its labels");
    TORVEX_ASSERT(circuitImage && buttonNext && imageNext && trophie,
                  "the championship screen has its picture, next-race button and trophy");
    TORVEX_ASSERT(pictures.size() == static_cast<size_t>(CircuitCatalogue::kCalendarRounds),
                  "a picture for every round");
    // Music already playing is left alone, so coming to this screen does not start it over.
    if (MusicPlayer* music = KeptMusic(*this); music && !music->GetIsPlaying()) music->Play();

    auto& prefs = PlayerPrefs();
    // Both reads come before the branches below, which rely on CHAMP being 1 or 2 and on fecha
    // being at least 1.
    ReadChamp();
    ReadFecha();
    Log::Write("Fecha CHAMP: " + std::to_string(fecha));

    // The player's key alone tells whether standings exist; an opponent's missing or mistyped
    // points count as 0.
    if (prefs.HasKey(prefkeys::kPointsDriver)) {
        drivers.clear();
        // Filled in listing order, because Burbuja takes the indices it is given as positions in
        // this order.
        for (size_t k = 0; k < kRows; ++k)
            drivers.push_back({std::string(kChampionshipDrivers[k]), Stored(PointsKey(k)).value_or(0)});
        Burbuja();
        for (size_t row = 0; row < kRows; ++row) {
            driver[row]->text = drivers[row].driver;
            pointsDriver[row]->text = std::to_string(drivers[row].points);
        }
    } else {
        // A fresh table: zeros are stored for all five, overwriting opponents' points left from an
        // earlier championship. The drivers list stays as it was, which is why later steps allow
        // for an empty one.
        for (size_t k = 0; k < kRows; ++k) {
            prefs.SetInt(PointsKey(k), 0);
            pointsDriver[k]->text = "0";
            driver[k]->text = std::string(kChampionshipDrivers[k]);
        }
    }

    trophie->SetActive(false);
    if (prizeText) prizeText->gameObject().SetActive(false);
    if (fecha >= kSeasonOver) {
        fragChamp = prefs.GetInt(prefkeys::kChamp);
        Log::Write("FRAG CHAMP: " + std::to_string(fragChamp));
        if (fragChamp == 1) {
            // Marked as paid before FinishChamp pays, so a later visit reads 2 and shows the final
            // table without paying again.
            prefs.SetInt(prefkeys::kChamp, 2);
            finishChamp = true;
        }
        FinishChamp();
    }
    CircuitImage();
    ShowRound();
    // Drawn after FinishChamp, so the balance shown includes a prize just won.
    ShowCoins();
}

// CHAMP is 1 while the prize is still to be paid and 2 once it has been. An absent key means a new
// championship and becomes 1.
void Championship::ReadChamp() {
    std::optional<PrefEntry> e = PlayerPrefs().Find(prefkeys::kChamp);
    if (!e) {
        PlayerPrefs().SetInt(prefkeys::kChamp, 1);
        return;
    }
    const bool number = e->type() == PrefType::Int;
    if (number && (std::get<std::int32_t>(e->value) == 1 || std::get<std::int32_t>(e->value) == 2)) return;
    // A value that says neither may hide a prize already paid: it is taken as paid, never as
    // due, and stored so, which writes this line once.
    Log::Write("Championship: CHAMP " +
               (number ? std::to_string(std::get<std::int32_t>(e->value)) : "holds a " + std::string(PrefTypeName(e->type()))) +
               ", neither 1 nor 2; read as the prize paid");
    PlayerPrefs().SetInt(prefkeys::kChamp, 2);
}

void Championship::ReadFecha() {
    std::optional<int> stored = Stored(prefkeys::kFecha);
    fecha = stored.value_or(0);
    if (fecha >= 1) return;
    // Absent or 0 is a championship not yet begun: it begins at round 1, stored so that the
    // race after it counts on from there. Below 0 is no round at all and goes the same way.
    if (fecha < 0)
        Log::Write("Championship: Fecha " + std::to_string(fecha) + " is no round; the championship goes on at round 1");
    fecha = 1;
    PlayerPrefs().SetInt(prefkeys::kFecha, fecha);
}

// Puts the drivers in standings order by computing an order of indices from the points alone and
// rebuilding the list from it, so each name moves together with its points.
void Championship::Burbuja() {
    std::array<int, kRows> points{};
    for (size_t k = 0; k < kRows; ++k) points[k] = drivers[k].points;
    std::vector<Drivers> sorted;
    for (int k : ChampionshipGridOrder(points)) sorted.push_back(drivers[static_cast<size_t>(k)]);
    drivers = std::move(sorted);
}

void Championship::FinishChamp() {
    imageNext->SetActive(false);
    buttonNext->SetActive(false);
    // With no standings (no points were ever stored) nobody has a place.
    const bool leads = !drivers.empty() && drivers[0].driver == kChampionshipDrivers[0];
    // The trophy depends only on the place, so it appears on every visit after a won season; the
    // prize below needs finishChamp as well.
    if (leads) trophie->SetActive(true);
    Log::Write(finishChamp ? "true" : "false");
    if (!finishChamp) return;
    // Looks for the player's row among the places that carry a prize. Second place is row 1: it
    // earns kPrize[1] under "Runner-up!"; a place beyond the prize table earns nothing.
    for (size_t row = 0; row < std::size(kPrize) && row < drivers.size(); ++row) {
        if (drivers[row].driver != kChampionshipDrivers[0]) continue;
        prize = kPrize[row];
        Wallet().Earn(prize);
        if (prizeText) {
            static const char* kTitle[] = {"Champion!", "Runner-up!", "Third place!"};
            prizeText->text = std::string(kTitle[row]) + " +" + std::to_string(prize) + " coins";
            prizeText->gameObject().SetActive(true);
        }
    }
}

void Championship::CircuitImage() {
    // Past the last round the picture stays as the scene left it.
    const Circuit* c = CircuitCatalogue::ByCalendar(fecha);
    if (!c) return;
    // Rounds count from 1 and pictures from 0, so round 1 shows pictures[0]; Start has asserted
    // one picture for every round.
    circuitImage->sprite = pictures[static_cast<size_t>(fecha - 1)];
    if (circuitName) circuitName->text = std::string(c->scene);
}

void Championship::ShowRound() {
    if (!roundText) return;
    if (fecha < kSeasonOver) {
        roundText->text = "Round " + std::to_string(fecha) + " of " + std::to_string(CircuitCatalogue::kCalendarRounds);
        return;
    }
    // With an empty list the text ends here; otherwise the player's row is added, row 2 reading
    // "you finished 3rd".
    roundText->text = "Final standings";
    for (size_t row = 0; row < drivers.size(); ++row)
        if (drivers[row].driver == kChampionshipDrivers[0])
            roundText->text += ": you finished " + Ordinal(static_cast<int>(row) + 1);
}

void Championship::ShowCoins() {
    if (coinsText) coinsText->text = std::to_string(Wallet().Balance());
}

void Championship::NextRace() {
    if (MusicPlayer* music = KeptMusic(*this)) music->Pause();
    // A round with no circuit in the calendar loads nothing, and the screen stays.
    if (const Circuit* c = CircuitCatalogue::ByCalendar(fecha)) runtime().scenes().LoadScene(c->scene);
}

void Championship::Restart() {
    trophie->SetActive(false);
    fecha = 1;
    auto& prefs = PlayerPrefs();
    prefs.SetInt(prefkeys::kChamp, 1);
    prefs.SetInt(prefkeys::kFecha, 1);
    // Without this key the reloaded scene's Start takes its fresh-table branch and writes the
    // zeros itself, so the opponents' keys need no deleting here.
    prefs.DeleteKey(prefkeys::kPointsDriver);
    runtime().scenes().LoadScene(scene().name());
}

void Championship::Back() { runtime().scenes().LoadScene(scene_names::kMenuRaces); }

// Stores a finished season with the player's total the highest. CHAMP is left alone, so the next
// Start pays a prize only if it is still 1; the labels on screen do not change until then.
void Championship::TestPoints() {
    auto& prefs = PlayerPrefs();
    prefs.SetInt(prefkeys::kPointsDriver, 442);
    prefs.SetInt(prefkeys::PointsIAKey(1), 307);
    prefs.SetInt(prefkeys::PointsIAKey(2), 402);
    prefs.SetInt(prefkeys::PointsIAKey(3), 325);
    prefs.SetInt(prefkeys::PointsIAKey(4), 372);
    prefs.SetInt(prefkeys::kFecha, kSeasonOver);
}

}  // namespace torvex
