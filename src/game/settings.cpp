/*
 * Keeps the game's options and recent lists in a SettingsStore and mirrors them into Game and
 * Settings. At start-up LoadSettings calls ReadStored once; if any value is missing or mistyped,
 * all values go back to fixed resets. It then rebuilds both recent lists through AddRecentPicture
 * and AddRecentGame, which write each list back and tell the menu. SaveSettings writes the options
 * and the playlist, while recent lists are written whenever they change. QSettingsStore puts the
 * store over QSettings: where value types are not kept, it emulates them in text with "DWORD/" and
 * "String/" key prefixes.
 */
#include "game/settings.h"

#include <QSettings>
#include <QString>
#include <QVariant>

#include <algorithm>

#include "game/game.h"

namespace mosvik {

namespace {

// A playlist longer than this is read only this far: a damaged "NumOfMusic" must not make the
// start-up read billions of values.
constexpr std::uint32_t MaxPlaylistLength = 1000;

// The values put back when the stored settings fail to read.
constexpr Color ResetColor = 0x808000;
constexpr PiecePlacement ResetPlacement = PiecePlacement::Random;

// Numbered("MRUL", 2) gives "MRUL2".
std::string Numbered(std::string_view prefix, std::size_t k) {
    return std::string(prefix) + std::to_string(k);
}

// A caption's path with "&" doubled, so the menu shows it instead of taking it as an accelerator.
std::string MenuText(const std::string& path) {
    // "Rock & Roll.jpg" becomes "Rock && Roll.jpg".
    std::string text;
    for (char c : path) {
        if (c == '&') text += '&';
        text += c;
    }
    return text;
}

// Step 2 of the start-up read: false as soon as a DWORD is missing or mistyped or a string is
// mistyped; then nothing read so far may stay.
bool ReadStored(Game& game, Settings& settings, SettingsStore& store, std::array<std::string, 4>& pictures,
                std::array<std::string, 4>& games, const std::filesystem::path& programFolder) {
    using Status = SettingsStore::Status;
    // A DWORD passes only when it is read as Ok, so a missing one fails like a mistyped one. A
    // string fails only on a wrong type, and a missing string reads as empty.
    auto dword = [&](std::string_view name, std::uint32_t& value) {
        auto read = store.ReadDWord(name);
        value = read.Value;
        return read.State == Status::Ok;
    };
    auto string = [&](std::string_view name, std::string& value) {
        auto read = store.ReadString(name);
        if (read.State == Status::WrongType) return false;
        value = read.State == Status::Ok ? read.Value : std::string();
        return true;
    };
    std::uint32_t value = 0;
    // Values are applied to game and settings as they are read, so a failure midway leaves some
    // applied; LoadSettings then overwrites every one of them.
    if (!dword("FullScreen", value)) return false;
    settings.FullScreen = value != 0;
    if (!dword("Level", value)) return false;
    game.SetLevel(int(value));
    if (!dword("Placement", value)) return false;
    game.SetPlacement(PiecePlacement(value));
    if (!dword("Color", value)) return false;
    game.SetBackgroundColor(value);
    for (std::size_t k = 0; k < 4; ++k) {
        if (!string(Numbered("MRUL", k), pictures[k])) return false;
        if (!string(Numbered("MRULGame", k), games[k])) return false;
    }
    settings.Playlist.clear();
    // NumOfMusic is read again on each pass, and the loop stops at that count or at 1000. A count
    // of 3 reads Music0 to Music2, while a count of 5,000,000 reads Music0 to Music999. A missing
    // count fails the whole read.
    for (std::uint32_t k = 0; k < MaxPlaylistLength; ++k) {
        std::uint32_t count = 0;
        if (!dword("NumOfMusic", count)) return false;
        if (k >= count) break;
        std::string entry;
        if (!string(Numbered("Music", k), entry)) return false;
        // An entry in marker form is expanded to a file in the current program folder.
        settings.Playlist.push_back(ResolvedTrack(entry, programFolder));
    }
    return true;
}

} // namespace

std::vector<std::string> DefaultPlaylist(const std::filesystem::path& programFolder) {
    std::vector<std::string> list;
    // Each default music file named under programFolder, as UTF-8 text.
    for (std::string_view name : DefaultMusicFiles) {
        auto full = (programFolder / std::string(name)).u8string();
        list.emplace_back(full.begin(), full.end());
    }
    return list;
}

// Only a stored number equal to one of the two known kinds is returned; another number, a missing
// or mistyped value, or a store that does not open gives fallback.
SentPuzzleKind ReadSentPuzzleKind(SettingsStore& store, SentPuzzleKind fallback) {
    if (!store.Open()) return fallback;
    const auto read = store.ReadDWord(SentPuzzleKindValue);
    if (read.State != SettingsStore::Status::Ok) return fallback;
    switch (SentPuzzleKind(read.Value)) {
    case SentPuzzleKind::WebPage:
    case SentPuzzleKind::Program:
        return SentPuzzleKind(read.Value);
    }
    return fallback;
}

void WriteSentPuzzleKind(SettingsStore& store, SentPuzzleKind kind) {
    if (store.Open()) store.WriteDWord(SentPuzzleKindValue, std::uint32_t(kind));
}

std::string StoredTrack(const std::string& entry, const std::filesystem::path& programFolder) {
    // Both sides are compared after lexical normalisation, so "folder/./x" matches "folder/x".
    // Only default music files in programFolder take the marker form, and every other entry is
    // kept as given.
    const std::filesystem::path path = std::filesystem::u8path(entry).lexically_normal();
    for (std::string_view name : DefaultMusicFiles)
        if (path == (programFolder / std::string(name)).lexically_normal())
            return std::string(DefaultTrackMarker) + std::string(name);
    return entry;
}

std::string ResolvedTrack(const std::string& stored, const std::filesystem::path& programFolder) {
    // Entries without the marker are returned unchanged, and so is a marker followed by an empty
    // name, ".", ".." or anything with a separator.
    if (!stored.starts_with(DefaultTrackMarker)) return stored;
    const std::string name = stored.substr(DefaultTrackMarker.size());
    // Only a bare file name: a marker must not lead out of the program's folder.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." || name == "..")
        return stored;
    const auto full = (programFolder / std::filesystem::u8path(name)).u8string();
    return std::string(full.begin(), full.end());
}

// ---------------------------------------------------------------------------------------------
// QSettingsStore

struct QSettingsStore::Impl {
    std::unique_ptr<QSettings> Q;
    // True where QSettings keeps the type of a value (the registry); elsewhere values are text.
    bool TypesKept = false;

    static QString Name(std::string_view name) {
        return QString::fromUtf8(name.data(), qsizetype(name.size()));
    }
};

void QSettingsStore::Flush() {
    Data->Q->sync();
}

QSettingsStore::QSettingsStore() : Data(std::make_unique<Impl>()) {
    // The default constructor uses the platform's native settings location for the given
    // organisation and application names.
    Data->Q = std::make_unique<QSettings>(QStringLiteral("Corvane"), QStringLiteral("Mosvik"));
#ifdef Q_OS_WIN
    // The native format on Windows is the registry, which keeps value types, so names are used
    // without prefixes.
    Data->TypesKept = true;
#endif
}

// TypesKept stays false, so an INI file always uses the prefixed text scheme, on Windows too.
QSettingsStore::QSettingsStore(const std::filesystem::path& iniFile) : Data(std::make_unique<Impl>()) {
    Data->Q =
        std::make_unique<QSettings>(QString::fromStdU16String(iniFile.u16string()), QSettings::IniFormat);
}

QSettingsStore::~QSettingsStore() = default;

// Nothing is opened here; this only reports whether QSettings is without an error.
bool QSettingsStore::Open() {
    return Data->Q->status() == QSettings::NoError;
}

SettingsStore::Read<std::uint32_t> QSettingsStore::ReadDWord(std::string_view name) {
    QSettings& q = *Data->Q;
    const QString key = Impl::Name(name);
    if (Data->TypesKept) {
        QVariant v = q.value(key);
        if (!v.isValid()) return {Status::Missing, 0};
        int type = v.typeId();
        // Only Int and UInt values count as a DWORD; any other type is WrongType.
        if (type != QMetaType::Int && type != QMetaType::UInt) return {Status::WrongType, 0};
        return {Status::Ok, v.toUInt()};
    }
    // In the text scheme, "DWORD/Level" holds decimal text. Besides having to convert, the text
    // must start with a digit, so a leading sign or blank is treated as a wrong type.
    const QString typed = QStringLiteral("DWORD/") + key;
    if (q.contains(typed)) {
        QVariant v = q.value(typed);
        bool ok = false;
        const QString text = v.typeId() == QMetaType::QString ? v.toString() : QString();
        uint number = text.toUInt(&ok, 10);
        if (!ok || text.isEmpty() || !text.front().isDigit()) return {Status::WrongType, 0};
        return {Status::Ok, number};
    }
    // A value of the same name under "String/" is WrongType, not Missing, just as one registry
    // name holds one type.
    if (q.contains(QStringLiteral("String/") + key)) return {Status::WrongType, 0};
    return {Status::Missing, 0};
}

SettingsStore::Read<std::string> QSettingsStore::ReadString(std::string_view name) {
    QSettings& q = *Data->Q;
    const QString key = Data->TypesKept ? Impl::Name(name) : QStringLiteral("String/") + Impl::Name(name);
    if (q.contains(key)) {
        QVariant v = q.value(key);
        if (v.typeId() != QMetaType::QString) return {Status::WrongType, {}};
        return {Status::Ok, v.toString().toStdString()};
    }
    // Likewise, a DWORD of the same name makes a string read fail as WrongType.
    if (!Data->TypesKept && q.contains(QStringLiteral("DWORD/") + Impl::Name(name)))
        return {Status::WrongType, {}};
    return {Status::Missing, {}};
}

void QSettingsStore::WriteDWord(std::string_view name, std::uint32_t value) {
    QSettings& q = *Data->Q;
    if (Data->TypesKept) {
        q.setValue(Impl::Name(name), QVariant::fromValue(uint(value)));
        return;
    }
    // Writing one type removes the other prefix, so a name never holds both types.
    q.setValue(QStringLiteral("DWORD/") + Impl::Name(name), QString::number(value));
    q.remove(QStringLiteral("String/") + Impl::Name(name));
}

void QSettingsStore::WriteString(std::string_view name, std::string_view value) {
    QSettings& q = *Data->Q;
    const QString text = QString::fromUtf8(value.data(), qsizetype(value.size()));
    if (Data->TypesKept) {
        q.setValue(Impl::Name(name), text);
        return;
    }
    q.setValue(QStringLiteral("String/") + Impl::Name(name), text);
    q.remove(QStringLiteral("DWORD/") + Impl::Name(name));
}

// ---------------------------------------------------------------------------------------------
// Recent lists and the Reopen menu

void RecentList::Add(int position, const std::string& path) {
    if (path.empty()) return;
    // A duplicate is removed first, so adding a path again moves it. Position is 1-based and
    // clamped: Add(1, "c") on [a, b, c] gives [c, a, b], and a position past the end appends. The
    // last item is dropped once the list passes Capacity.
    std::erase(Items, path);
    std::size_t at = std::size_t(std::clamp(position - 1, 0, int(Items.size())));
    Items.insert(Items.begin() + std::ptrdiff_t(at), path);
    if (Items.size() > std::size_t(Capacity)) Items.pop_back();
}

void Settings::WriteList(const RecentList& list, std::string_view prefix) {
    if (!Store.Open()) return;
    // Every slot is written, with empty text for unused ones, so entries of a longer earlier list
    // do not stay in the store.
    for (std::size_t k = 0; k < std::size_t(RecentList::Capacity); ++k)
        Store.WriteString(Numbered(prefix, k), k < list.Entries().size() ? list.Entries()[k] : std::string());
}

void Settings::TurnOffZoomOutNotice() {
    // The flag is set in memory even when the store does not open.
    HideZoomOutNotice = true;
    if (Store.Open()) Store.WriteDWord("HideZoomOutNotice", 1);
}

void Settings::AddRecentPicture(int position, const std::string& path) {
    if (path.empty()) return;
    RecentPictures.Add(position, path);
    ReopenWasEnabled = true;
    WriteList(RecentPictures, "MRUL");
    // The callback is optional; it is called only when set.
    if (RecentListsChanged) RecentListsChanged();
}

void Settings::AddRecentGame(int position, const std::string& path) {
    if (path.empty()) return;
    RecentGames.Add(position, path);
    ReopenWasEnabled = true;
    WriteList(RecentGames, "MRULGame");
    if (RecentListsChanged) RecentListsChanged();
}

std::vector<ReopenItem> Settings::ReopenMenu() const {
    std::vector<ReopenItem> items;
    const auto& pictures = RecentPictures.Entries();
    for (std::size_t i = 0; i < pictures.size(); ++i)
        items.push_back(
            {ReopenItem::Kind::Picture, "&" + std::to_string(i + 1) + " " + MenuText(pictures[i]), int(i)});
    const auto& games = RecentGames.Entries();
    // The separator appears only when there are games.
    if (!games.empty()) items.push_back({ReopenItem::Kind::Separator, "-", -1});
    for (std::size_t i = 0; i < games.size(); ++i)
        items.push_back(
            {ReopenItem::Kind::Game, "&" + std::to_string(i + 5) + " " + MenuText(games[i]), int(i)});
    return items;
}

// ---------------------------------------------------------------------------------------------
// Loading and saving

void LoadSettings(Game& game, Settings& settings, const std::filesystem::path& programFolder) {
    // The arrays start from the lists in memory, so when the store does not open, the lists are
    // rebuilt from what they already held.
    std::array<std::string, 4> pictures, games;
    for (std::size_t k = 0; k < settings.RecentPictures.Entries().size(); ++k)
        pictures[k] = settings.RecentPictures.Entries()[k];
    for (std::size_t k = 0; k < settings.RecentGames.Entries().size(); ++k)
        games[k] = settings.RecentGames.Entries()[k];
    const bool opened = settings.Store.Open();
    // On a failed read every value ReadStored may have set is reset, including recent lists and
    // playlist.
    if (opened && !ReadStored(game, settings, settings.Store, pictures, games, programFolder)) {
        settings.FullScreen = false;
        game.SetLevel(1);
        game.SetPlacement(ResetPlacement);
        game.SetBackgroundColor(ResetColor);
        pictures = {};
        games = {};
        settings.Playlist = DefaultPlaylist(programFolder);
    }
    if (opened) {
        const auto hide = settings.Store.ReadDWord("HideZoomOutNotice");
        // Read apart from ReadStored, so a missing value hides nothing and does not reset the
        // other settings.
        settings.HideZoomOutNotice = hide.State == SettingsStore::Status::Ok && hide.Value != 0;
    }
    // Re-adding in slot order skips empty slots and closes their gaps: slots [a, "", b, ""] give
    // [a] and then Add(3, b) appends to [a, b]. Each add also writes the list back and calls
    // RecentListsChanged.
    settings.RecentPictures.Clear();
    settings.RecentGames.Clear();
    for (int k = 1; k <= RecentList::Capacity; ++k) {
        settings.AddRecentPicture(k, pictures[std::size_t(k - 1)]);
        settings.AddRecentGame(k, games[std::size_t(k - 1)]);
    }
}

void SaveSettings(const Game& game, const Settings& settings, const std::filesystem::path& programFolder) {
    SettingsStore& store = settings.Store;
    // Nothing is written when the store does not open. Music values past the new count stay in the
    // store, but reading stops at NumOfMusic.
    if (!store.Open()) return;
    store.WriteDWord("FullScreen", settings.FullScreen ? 1 : 0);
    store.WriteDWord("Level", std::uint32_t(game.Level()));
    store.WriteDWord("Placement", std::uint32_t(game.Placement()));
    store.WriteDWord("Color", game.BackgroundColor());
    store.WriteDWord("NumOfMusic", std::uint32_t(settings.Playlist.size()));
    for (std::size_t k = 0; k < settings.Playlist.size(); ++k)
        store.WriteString(Numbered("Music", k), StoredTrack(settings.Playlist[k], programFolder));
}

SettingsTicks TicksFor(const Game& game, const Settings& settings) {
    // A placement other than Grid and Random ticks neither item.
    return {settings.FullScreen, game.Level(), game.Placement() == PiecePlacement::Grid,
            game.Placement() == PiecePlacement::Random};
}

} // namespace mosvik
