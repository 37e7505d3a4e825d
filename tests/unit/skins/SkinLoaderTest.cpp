// SPDX-License-Identifier: MIT
#include "core/skins/SkinLoader.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/engine/CookieEngine.h"
#include "core/platform/FileSystem.h"
#include "res/SkinIds.h"
#include "tests/support/TestSupport.h"
#include "tests/unit/skins/BmpFixture.h"

namespace qp {
namespace {

using skin::Button;
using skin::ButtonState;
using skin::FramePiece;

// Names just two of the five colours, so a test can also see that the others keep their defaults.
constexpr char kColors[] = "# test skin\nMainBackground 1 2 3\nTextForeground 250 240 230\n";
const std::string kFormat = skin::kSkinFormatMessage;
const std::string kNoColors = skin::kNoColorFileMessage;

// Packs a colour as an opaque pixel with alpha in the top byte, then red, green and blue: {1, 2,
// 3} becomes 0xFF010203.
std::uint32_t Argb(Rgb c) {
    return 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

// Googletest builds a new fixture for each test, so folder, settings, messages and hooks never
// carry over. A test adds skins, sets the hooks it needs, calls Load and then reads the result
// together with what the load left in these members.
class SkinLoaderTest : public ::testing::Test {
protected:
    SkinLoaderTest() { settings.CurrentSkinName.set("-Default-"); }

    // A skin folder with the given picture bytes and, unless null, colour file text.
    void AddSkin(const std::string& name, const std::string& picture = test::SkinBmp(),
                 const char* colors = kColors) {
        // The folder comes from SkinFolder but the files are written under a literal "Skins/"
        // path, so the two must name the same place.
        std::filesystem::create_directories(SkinFolder(dir.path(), name));
        dir.write("Skins/" + name + "/PlayfieldA.bmp", picture);
        if (colors) dir.write("Skins/" + name + "/ColorA.txt", colors);
    }

    // The loader works on the fixture's own settings, messages, generator and clock, so its
    // changes can be checked afterwards. Hooks not set by a test stay empty; without chooseSkin
    // there is no dialog to offer.
    SkinLoadResult Load(SkinLoadFlags flags = {}) {
        SkinLoadContext context{settings, dir.path(), &messages, &random, &clock};
        return LoadSkin(context, flags, hooks);
    }

    std::vector<std::string> Texts() const {
        std::vector<std::string> t;
        for (auto& m : messages.shown) t.push_back(m.text);
        return t;
    }

    // A chooser that answers from a list (nullopt = cancel) and records what it was shown.
    void Choose(std::vector<std::optional<std::string>> answers) {
        // Replaces the answers still waiting but keeps what is in `offered`, so a test that calls
        // this twice has to clear that list itself.
        answers_ = std::move(answers);
        hooks.chooseSkin = [this](const std::string& current) -> std::optional<std::string> {
            offered.push_back(current);
            // A used-up list answers with cancel. This ends the loader's retry loop if it asks
            // more often than expected, and keeps front() from being called on an empty vector.
            if (answers_.empty()) return std::nullopt;
            auto a = answers_.front();
            answers_.erase(answers_.begin());
            return a;
        };
    }

    test::TempDir dir;
    Settings settings;
    test::ScriptedMessages messages;
    Random random;
    test::FakeClock clock;
    SkinLoadHooks hooks;
    std::vector<std::string> offered;

private:
    std::vector<std::optional<std::string>> answers_;
};

TEST_F(SkinLoaderTest, LoadsTheCurrentSkin) {
    AddSkin("-Default-");
    auto r = Load();
    ASSERT_EQ(r.outcome, SkinLoadOutcome::Loaded);
    ASSERT_TRUE(r.skin);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(r.saveSettings);
    EXPECT_EQ(r.attempts, 1);
    // The two ASSERTs above leave the test when there is no skin, so the dereference is reached
    // with a skin present.
    const LoadedSkin& s = *r.skin;
    EXPECT_EQ(s.name, "-Default-");
    EXPECT_EQ(s.colors.mainBackground, (Rgb{1, 2, 3}));
    EXPECT_EQ(s.colors.textForeground, (Rgb{250, 240, 230}));
    EXPECT_EQ(s.colors.lo3d, (Rgb{128, 128, 128}));  // default
    EXPECT_TRUE(s.allImagesMade);
    // Images and pieces are the picture's pixels at the places of the layout.
    auto expectCut = [&](const SkinImage& image, const skin::Rect& at, const char* what) {
        // The sizes are checked before the pixels so that at() is not asked for places outside a
        // smaller image. A failing ASSERT leaves just this lambda; the loops below go on with the
        // next image.
        ASSERT_EQ(image.width, at.w) << what;
        ASSERT_EQ(image.height, at.h) << what;
        // Expected colours are worked out from picture coordinates, the piece's corner plus the
        // offset inside it, so a cut taken from the wrong place shows up as soon as the colours
        // differ.
        for (int y = 0; y < at.h; ++y)
            for (int x = 0; x < at.w; ++x)
                ASSERT_EQ(image.at(x, y),
                          Argb(test::FixtureColor(test::FixtureIndex(at.x + x, at.y + y, 256))))
                    << what << " " << x << "," << y;
    };
    for (int b = 0; b < skin::kButtonCount; ++b)
        for (int st = 0; st < skin::kStateCount; ++st) {
            auto button = static_cast<Button>(b);
            auto state = static_cast<ButtonState>(st);
            expectCut(s.Image(button, state), skin::ButtonImageRect(button, state),
                      skin::Slot(button).name);
        }
    for (int p = 0; p < skin::kFramePieceCount; ++p)
        expectCut(s.Piece(static_cast<FramePiece>(p)),
                  skin::FramePieceRect(static_cast<FramePiece>(p)), "piece");
}

TEST_F(SkinLoaderTest, SixteenColourPictureIsCutWithHalfBytePixels) {
    AddSkin("-Default-", test::MakeBmp({.bitCount = 4, .paletteEntries = 16, .colors = 16}));
    auto r = Load();
    ASSERT_EQ(r.outcome, SkinLoadOutcome::Loaded);
    // The place starts at x 56, so the pixel tested is at 59. With two pixels per byte that is
    // byte 29, second half: an odd column, where mixed-up halves would give the neighbour's
    // colour.
    const skin::Rect at = skin::ButtonImageRect(Button::Exit, ButtonState::Hover);
    EXPECT_EQ(r.skin->Image(Button::Exit, ButtonState::Hover).at(3, 5),
              Argb(test::FixtureColor(test::FixtureIndex(at.x + 3, 5, 16))));
    // The picture brings entries 0 to 15. Entry 16 is the first one beyond them and must be the
    // default colour, not whatever bytes follow the palette.
    EXPECT_EQ(r.skin->picture.Palette()[16], Rgb{});
}

TEST_F(SkinLoaderTest, MissingSkinAtStartUpFallsBackToDefault) {
    AddSkin("-Default-");
    settings.CurrentSkinName.set("Gone");
    auto r = Load({.allowRandom = true});
    ASSERT_EQ(r.outcome, SkinLoadOutcome::Loaded);
    EXPECT_EQ(r.skin->name, "-Default-");
    EXPECT_EQ(settings.CurrentSkinName.str(), "-Default-");
    EXPECT_TRUE(r.saveSettings);
    // One attempt for "Gone" and one for "-Default-". No chooser is set, so the loader falls back
    // by itself, and it asks for the settings to be saved because the skin name in them has
    // changed.
    EXPECT_EQ(r.attempts, 2);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "Skin \"" + dir.path() + "/Skins/Gone/PlayfieldA.bmp\" could not be opened.");
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Stop);
}

TEST_F(SkinLoaderTest, BrokenDefaultWithoutDialogEndsTheProgram) {
    // The skin that fails is already the one to fall back to. Trying it again could never succeed,
    // so the load ends after a single message.
    AddSkin("-Default-", "not a picture");
    auto r = Load();
    EXPECT_EQ(r.outcome, SkinLoadOutcome::EndProcess);
    EXPECT_FALSE(r.skin);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Not a bitmap file"});
}

TEST_F(SkinLoaderTest, StartUpFailureOffersTheDialogAndCancellingEndsTheProgram) {
    settings.CurrentSkinName.set("Gone");
    Choose({std::nullopt});
    auto r = Load();
    EXPECT_EQ(r.outcome, SkinLoadOutcome::EndProcess);
    EXPECT_EQ(offered, std::vector<std::string>{"Gone"});
    // A second message would mean that "-Default-", which has no folder here either, had been
    // tried too. With a chooser set, the user is asked instead of falling back.
    EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(SkinLoaderTest, EachFailureShowsItsMessageAndOffersTheDialog) {
    AddSkin("Good");
    AddSkin("Small", test::MakeBmp({.width = 100}));
    AddSkin("Colourful", test::MakeBmp({.colorsUsed = 300, .paletteEntries = 300}));
    AddSkin("Cut", test::SkinBmp().substr(0, 20000));
    // This file does not start with "BM" and gets a message of its own. The three skins before it
    // are recognised as bitmaps but have a wrong size, too many colours or missing data, and share
    // the format message.
    AddSkin("NoBitmap", "PK\3\4 a zip file");
    // The picture is good here, but a missing colour file alone makes the skin fail.
    AddSkin("NoColors", test::SkinBmp(), nullptr);
    settings.CurrentSkinName.set("Small");
    // The answers are tried in turn after "Small" from the settings, which makes 1 + 6 = 7
    // attempts. The dialog is shown the name that has just failed, so `offered` runs one step
    // behind this list and never contains "Good".
    Choose({"Colourful", "Cut", "NoBitmap", "NoColors", "Gone", "Good"});
    auto r = Load();
    ASSERT_EQ(r.outcome, SkinLoadOutcome::Loaded);
    EXPECT_EQ(r.skin->name, "Good");
    EXPECT_EQ(r.attempts, 7);
    EXPECT_TRUE(r.saveSettings);
    EXPECT_EQ(offered, (std::vector<std::string>{"Small", "Colourful", "Cut", "NoBitmap",
                                                 "NoColors", "Gone"}));
    const std::string gone =
        "Skin \"" + dir.path() + "/Skins/Gone/PlayfieldA.bmp\" could not be opened.";
    EXPECT_EQ(Texts(), (std::vector<std::string>{kFormat, kFormat, kFormat, "Not a bitmap file",
                                                 kNoColors, gone}));
    for (std::size_t i = 0; i < messages.shown.size(); ++i) {
        // Index 5 is the skin whose picture could not be opened, the one failure shown with the
        // stop icon.
        EXPECT_EQ(messages.shown[i].icon, i == 5 ? MsgIcon::Stop : MsgIcon::Exclamation) << i;
        EXPECT_EQ(messages.shown[i].buttons, MsgButtons::Ok);
    }
}

TEST_F(SkinLoaderTest, TrayMenuOffersTheDialogFirstAndCancelChangesNothing) {
    AddSkin("-Default-");
    AddSkin("Other");
    Choose({std::nullopt});
    // With offerDialog the chooser is asked before anything is loaded, so cancelling leaves both
    // the settings and the skin in use untouched.
    auto r = Load({.handOverImages = true, .offerDialog = true});
    EXPECT_EQ(r.outcome, SkinLoadOutcome::Cancelled);
    EXPECT_FALSE(r.skin);
    EXPECT_FALSE(r.saveSettings);
    EXPECT_EQ(settings.CurrentSkinName.str(), "-Default-");

    Choose({"Other"});
    // The first half of the test left "-Default-" in the list, and the chooser keeps appending to
    // it.
    offered.clear();
    r = Load({.handOverImages = true, .offerDialog = true});
    ASSERT_EQ(r.outcome, SkinLoadOutcome::Loaded);
    EXPECT_EQ(r.skin->name, "Other");
    EXPECT_EQ(settings.CurrentSkinName.str(), "Other");
    EXPECT_TRUE(r.saveSettings);
    EXPECT_EQ(offered, std::vector<std::string>{"-Default-"});
}

TEST_F(SkinLoaderTest, TrayMenuWithoutDialogKeepsTheCurrentSkin) {
    AddSkin("-Default-");
    AddSkin("Other");
    settings.CurrentSkinName.set("Other");
    // The dialog is asked for but no chooser is set, so the load goes on with the name in the
    // settings. "-Default-" exists as well, to show that it is not taken instead.
    auto r = Load({.handOverImages = true, .offerDialog = true});
    ASSERT_EQ(r.outcome, SkinLoadOutcome::Loaded);
    EXPECT_EQ(r.skin->name, "Other");
}

TEST_F(SkinLoaderTest, FailedMenuLoadThatIsCancelledJustReturns) {
    AddSkin("-Default-");
    Choose({"Gone", std::nullopt});
    auto r = Load({.handOverImages = true, .offerDialog = true});
    // Cancelling after a failure ends the program at start-up, but here, called as from the menu,
    // it is just reported to the caller.
    EXPECT_EQ(r.outcome, SkinLoadOutcome::Cancelled);
    EXPECT_EQ(settings.CurrentSkinName.str(), "Gone");  // as the Part leaves it
    // "Gone" is the one skin tried. The second attempt is the round that stopped at the cancelled
    // dialog.
    EXPECT_EQ(r.attempts, 2);
}

TEST_F(SkinLoaderTest, ImagesThatCannotBeCutAreTriedTwentyTimes) {
    AddSkin("-Default-");
    int cuts = 0;
    std::vector<int> sleeps;
    // Records the waits instead of making them; otherwise the test would really wait 20 * 10 = 200
    // ms.
    hooks.sleep = [&](int ms) { sleeps.push_back(ms); };
    hooks.cutImages = [&](const CDibFile&, std::array<SkinImage, skin::kImageCount>& images) {
        ++cuts;
        images[0].width = 1;  // a half-made set, which must not survive
        images[0].pixels = {1};
        return false;
    };
    auto r = Load();
    // Missing button images do not make the load fail: the skin is delivered without them, no
    // message appears, and allImagesMade tells the caller.
    ASSERT_EQ(r.outcome, SkinLoadOutcome::Loaded);
    EXPECT_EQ(cuts, 20);
    // There is one wait of 10 ms after each failed cut, the last one included.
    EXPECT_EQ(sleeps, std::vector<int>(20, 10));
    EXPECT_FALSE(r.skin->allImagesMade);
    for (const auto& image : r.skin->buttonImages) EXPECT_TRUE(image.empty());
    // Repeated cuts happen inside one attempt and are not counted in `attempts`.
    EXPECT_EQ(r.attempts, 1);
    EXPECT_TRUE(messages.shown.empty());

    // Three failures, then success.
    cuts = 0;
    sleeps.clear();
    hooks.cutImages = [&](const CDibFile& picture,
                          std::array<SkinImage, skin::kImageCount>& images) {
        // The count goes up on each call, and && skips the real cut while it is 1, 2 or 3. The
        // fourth call does the work, so there are three waits and none after the success.
        return ++cuts > 3 && CutButtonImages(picture, images);
    };
    r = Load();
    EXPECT_EQ(cuts, 4);
    EXPECT_EQ(sleeps.size(), 3u);
    EXPECT_TRUE(r.skin->allImagesMade);
}

TEST_F(SkinLoaderTest, RandomSkinAtStartUp) {
    // Five skins make a chance match with the expected pick unlikely. "-Default-", the name in the
    // settings, is left out for now, so loading it instead of a random skin would fail.
    for (const char* name : {"A", "B", "C", "D", "E"}) AddSkin(name);
    settings.RandomSkinAtStartup = 1;
    Random expected;
    // A second generator with the same clock makes the same choice as the loader will, so the test
    // can foretell the skin without fixing its name.
    auto pick = PickRandomSkin(dir.path(), expected, clock.now);
    ASSERT_TRUE(pick);

    auto r = Load({.allowRandom = true});
    ASSERT_EQ(r.outcome, SkinLoadOutcome::Loaded);
    EXPECT_EQ(r.skin->name, *pick);
    // A random pick holds for this start and is not a reason to save the settings.
    EXPECT_FALSE(r.saveSettings);
    // The program's generator was seeded from the clock: it goes on as `expected` does.
    EXPECT_EQ(random.Next(), expected.Next());

    // Without allowRandom the setting does nothing.
    settings.CurrentSkinName.set("-Default-");
    AddSkin("-Default-");
    // RandomSkinAtStartup is still 1; the missing flag alone makes the loader take the skin named
    // in the settings.
    r = Load();
    EXPECT_EQ(r.skin->name, "-Default-");
}

TEST_F(SkinLoaderTest, FailingRandomSkinLeadsToTheDialogAndIsPickedAgain) {
    // The file begins like a bitmap but ends after four bytes, so it gives the format message and
    // not "Not a bitmap file".
    AddSkin("Broken", "BMxx");
    settings.RandomSkinAtStartup = 1;
    // "Whatever" is never loaded, because the next round picks at random again and finds "Broken".
    // Cancelling the second dialog is what ends the loop.
    Choose({"Whatever", std::nullopt});
    auto r = Load({.allowRandom = true});
    // The only skin is picked each time, also after the dialog chose another name.
    EXPECT_EQ(r.outcome, SkinLoadOutcome::EndProcess);
    EXPECT_EQ(offered, (std::vector<std::string>{"Broken", "Broken"}));
    EXPECT_EQ(Texts(), (std::vector<std::string>{kFormat, kFormat}));
}

TEST_F(SkinLoaderTest, ListsFoldersOnly) {
    // Without a Skins folder there is no list at all, which differs from an empty one.
    EXPECT_FALSE(ListSkins(dir.path()));
    AddSkin("One");
    AddSkin("Two");
    dir.write("Skins/file.txt", "x");
    auto names = ListSkins(dir.path());
    ASSERT_TRUE(names);
    // The order in which a folder is read is not defined, so the names are sorted before
    // comparing.
    std::sort(names->begin(), names->end());
    EXPECT_EQ(*names, (std::vector<std::string>{"One", "Two"}));
    Random r;
    EXPECT_FALSE(PickRandomSkin(dir.path() + "/nowhere", r, 5));
}

TEST_F(SkinLoaderTest, EngineOverloadUsesTheEnginesState) {
    // Declared before the engine, which is built on its seam, so it is destroyed after it.
    test::ScriptedSeam scripted;
    CCookieEngine engine(scripted.seam());
    engine.installFolder = dir.path();
    engine.settings.CurrentSkinName.set("Gone");
    AddSkin("-Default-");
    // No hooks are passed, so the missing skin leads to "-Default-" without a dialog. The message
    // arrives in the engine's scripted messages, not in those of the fixture.
    auto r = LoadSkin(engine, {});
    ASSERT_EQ(r.outcome, SkinLoadOutcome::Loaded);
    EXPECT_EQ(engine.settings.CurrentSkinName.str(), "-Default-");
    EXPECT_TRUE(scripted.messages.Saw("could not be opened"));
}

TEST_F(SkinLoaderTest, PathsOfASkin) {
    // The paths are put together from text alone, so neither the install folder nor the skin has
    // to exist.
    EXPECT_EQ(SkinPicturePath("/opt/q", "Walnut"), "/opt/q/Skins/Walnut/PlayfieldA.bmp");
    EXPECT_EQ(SkinColorFilePath("/opt/q", "Walnut"), "/opt/q/Skins/Walnut/ColorA.txt");
}

}  // namespace
}  // namespace qp
