/*
 * Drives the program's settings dialog through the shared program fixture and checks what lands in
 * the per-user QSettings store for the organisation and application names used here. Each test
 * calls start() and then reads the dialog's controls, the main window's menu shortcuts and the
 * stored values. stored() and store() open the store afresh on every call, so each sees the
 * other's writes as soon as the writing QSettings is destroyed. kDefaults is the exact map a first
 * start must write, and the tests compare against it or a copy with a few values changed.
 */
#include "app/Program.h"
#include "shell/ConfigSnap.h"
#include "shell/HotKeyEdit.h"
#include "shell/ProgramWindows.h"
#include "shell/RegSnap.h"
#include "shell/ShortcutCode.h"
#include "shell/mainSnap.h"
#include "support/AppFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

namespace {

using Values = std::map<QString, int>;

// Hot key values add modifier bits to a key code, as the cases below show: 16384 for Ctrl, 8192
// for Shift and 32768 for Alt. So 24659 is 16384 + 8192 + 0x53, Ctrl+Shift+S, and 24641 is
// Ctrl+Shift+A.
const Values kDefaults = {
    {"Hideprog", 1},
    {"Confirm", 0},
    {"Coords", 1},
    {"Time", 1500},
    {"Hot Keys/Screen", 24659},
    {"Hot Keys/Rectangle", 24658},
    {"Hot Keys/Window", 24663},
    {"Hot Keys/Active Window", 24647},
    {"Hot Keys/AW Client", 24660},
    {"Hot Keys/Custom Region", 24643},
    {"Hot Keys/Client Area", 24641},
};

// Reads every key as an int, so a value that is no number, such as the text one test writes, comes
// back as 0; a missing store gives an empty map.
Values stored()
{
    QSettings s("Tarvolin", "Glintor32");
    s.setFallbacksEnabled(false); // this user's file only
    Values v;
    for (const QString& key : s.allKeys())
        v[key] = s.value(key).toInt();
    return v;
}

// Writes only the given keys and leaves all others as they are; the values reach the file when the
// QSettings is destroyed at the end.
void store(const Values& values)
{
    QSettings s("Tarvolin", "Glintor32");
    for (const auto& [k, v] : values)
        s.setValue(k, v);
}

} // namespace

class Settings : public AppFixture {
protected:
    // config() and ok() reach the dialog held by the running program, so they are valid only after
    // start().
    TConfigfrm& config() { return *program().Configfrm; }
    // Presses OK the way the user does.
    void ok() { config().Button1Click(); }
};

TEST_F(Settings, FirstStartStoresTheElevenDefaults)
{
    start();
    // Comparing whole maps checks both that all eleven keys are written and that nothing else is.
    EXPECT_EQ(stored(), kDefaults);
    EXPECT_TRUE(config().hideprog->isChecked());
    EXPECT_FALSE(config().confirm->isChecked());
    EXPECT_TRUE(config().coords->isChecked());
    EXPECT_EQ(config().Delay->text(), "1500");
    EXPECT_EQ(config().Scrn->hotKey(), 24659);
    // The menu text holds the caption, a tab, then the shortcut; section 1 is the shortcut part.
    EXPECT_EQ(main().GrabActiveWindowClient1->text().section('\t', 1), "Ctrl+Shift+T");
    EXPECT_EQ(main().Client->text().section('\t', 1), "Ctrl+Shift+A");
}

TEST_F(Settings, FilesOfTheOrganisationOrTheSystemAreNotRead)
{
    // The organisation-wide file beside the user's, as QSettings would fall back to.
    const QString orgFile = QFileInfo(settingsPath()).dir().filePath("../Tarvolin.conf");
    {
        // The block closes so the QSettings is destroyed and its values are on disk before start()
        // runs.
        QSettings org(orgFile, QSettings::IniFormat);
        org.setValue("Hideprog", 0);
        org.setValue("Time", 77);
        org.setValue("Hot Keys/Screen", 16384 + 0x70);
    }
    start();
    // Removed before the checks so the file does not reach later tests; stored() has fallbacks off
    // and never sees it anyway.
    QFile::remove(orgFile);
    EXPECT_EQ(stored(), kDefaults);
    EXPECT_TRUE(config().hideprog->isChecked());
    EXPECT_EQ(config().Delay->text(), "1500");
    EXPECT_EQ(config().Scrn->hotKey(), 24659);
}

TEST_F(Settings, LoadsWhatIsStoredAndFallsBackPerValue)
{
    store({{"Hideprog", 0}, {"Confirm", 7}, {"Coords", 0}, {"Time", -20}, {"Hot Keys/Screen", 16384 + 0x70}});
    {
        // A text in a numeric key, written after store() so both land in the file.
        QSettings s("Tarvolin", "Glintor32");
        s.setValue("Hot Keys/Window", "not a number");
    }
    start();
    EXPECT_FALSE(config().hideprog->isChecked());
    EXPECT_TRUE(config().confirm->isChecked()); // any non-zero value is true
    EXPECT_FALSE(config().coords->isChecked());
    EXPECT_EQ(config().Delay->text(), "0");   // a negative delay counts as none
    EXPECT_EQ(config().Scrn->hotKey(), 16384 + 0x70); // Ctrl+F1
    EXPECT_EQ(main().shortcutOf(main().GrabScreen), 16384 + 0x70);
    EXPECT_EQ(config().wnd->hotKey(), 24663);     // unreadable: its default
    EXPECT_EQ(config().rec->hotKey(), 24658);     // missing: its default
    // Six keys: the five stored above plus the text one; had loading written defaults for the
    // missing ones, the count would be eleven.
    EXPECT_EQ(stored().size(), 6u);               // loading writes nothing

    // Numbers that are no combination read as none.
    struct Case {
        int stored;
        int code;
    };
    // 16384 is Ctrl with no key, 16384 + 256 + 0x41 sets a bit outside the key and modifier parts,
    // and 65536 and 90195 lie above them; only Ctrl+Alt+Shift+F12 is kept.
    for (const Case c : {Case{90195, 0}, Case{-1, 0}, Case{65536, 0}, Case{16384, 0}, Case{16384 + 256 + 0x41, 0},
                         Case{32768 + 16384 + 8192 + 0x7B, 32768 + 16384 + 8192 + 0x7B}, Case{0, 0}}) {
        store({{"Hot Keys/Client Area", c.stored}});
        // Called directly, without a restart, so each case reads just its one stored value and
        // applies it to both the field and the menu.
        LoadSettings();
        EXPECT_EQ(config().client->hotKey(), c.code) << c.stored;
        EXPECT_EQ(main().shortcutOf(main().Client), c.code) << c.stored;
    }
}

TEST_F(Settings, OkStoresTheControlsAndAppliesTheShortcuts)
{
    start();
    config().hideprog->setChecked(false);
    config().Delay->setText("123456"); // longer than can be typed: kept in full
    config().Scrn->setHotKey(0);
    config().wnd->setHotKey(0); // two empty fields do not clash
    config().cust->setHotKey(32768 + 0x41);
    ok();
    EXPECT_TRUE(prompts.shown.empty());
    // The store must equal the defaults with just these five values changed.
    Values want = kDefaults;
    want["Hideprog"] = 0;
    want["Time"] = 123456;
    want["Hot Keys/Screen"] = 0;
    want["Hot Keys/Window"] = 0;
    want["Hot Keys/Custom Region"] = 32768 + 0x41;
    EXPECT_EQ(stored(), want);
    EXPECT_EQ(main().shortcutOf(main().CustomRegion1), 32768 + 0x41);
    // Clearing the Screen hot key leaves its menu caption with no tab and no shortcut part.
    EXPECT_EQ(main().GrabScreen->text(), "Grab &Screen");
}

TEST_F(Settings, DuplicateHotKeysAreRefusedWithNothingWritten)
{
    start();
    // 24663 is the Window hot key's default, so Screen now repeats it.
    config().Scrn->setHotKey(24663);
    config().hideprog->setChecked(false);
    ok();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, "Each hot key must be unique from one another.");
    // The unchecked Hideprog is not written either: the uniqueness check runs before any value is
    // stored.
    EXPECT_EQ(stored(), kDefaults);
    EXPECT_EQ(main().shortcutOf(main().GrabScreen), 24659);
}

TEST_F(Settings, ABadDelayStopsAfterTheCheckBoxes)
{
    start();
    config().confirm->setChecked(true);
    config().Delay->setText("");
    config().Scrn->setHotKey(16384 + 0x71);
    ok();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, "'' is not a valid integer value.");
    // Confirm is stored as 1 while the new Screen hot key is neither stored nor applied, so the
    // check boxes are written before the delay is converted and the hot keys only after it.
    Values want = kDefaults;
    want["Confirm"] = 1;
    EXPECT_EQ(stored(), want);
    EXPECT_EQ(main().shortcutOf(main().GrabScreen), 24659);

    // Only a plain decimal number converts: no blanks, no plus sign.
    for (const char* text : {"12x", " 12 ", "+12", "1 2", "-", "99999999999"}) {
        prompts.clear();
        config().Delay->setText(text);
        ok();
        // 99999999999 exceeds the int range and is refused like the malformed texts; each failure
        // shows exactly one prompt.
        EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("'%1' is not a valid integer value.").arg(text)});
    }
}

TEST_F(Settings, AWriteTheStoreRefusesIsNamed)
{
    start();
    // A folder where the file should be: nothing can be written.
    QFile::remove(settingsPath());
    // mkpath turns the settings path into a directory, so the first write fails; Hideprog is named
    // because it is written first.
    ASSERT_TRUE(QDir().mkpath(settingsPath()));
    ok();
    // Ends in a quote: no full stop is added.
    EXPECT_EQ(prompts.texts(), QStringList{"Failed to set data for 'Hideprog'"});
    // Removing the folder leaves the path free for the fixture's next test.
    QDir(settingsPath()).removeRecursively();
}

TEST_F(Settings, DefaultsAreStoredOnYesWhateverCloseFollows)
{
    start();
    config().Scrn->setHotKey(0);
    config().hideprog->setChecked(false);
    ok();
    // A No answer leaves the store as the OK above left it, with Hideprog 0.
    prompts.answers = {false};
    config().defClick();
    EXPECT_EQ(stored()["Hideprog"], 0);

    prompts.answers = {true};
    config().defClick();
    EXPECT_EQ(prompts.shown.back().caption, "Confirmation");
    EXPECT_EQ(prompts.shown.back().text,
              "Your currents settings will be lost if you continue.  Are you sure you would like to reset to "
              "default program configuration values?");
    // Cancel after a Yes does not bring back the earlier values: the defaults are already written
    // and applied.
    config().Button2Click();
    EXPECT_EQ(stored(), kDefaults);
    EXPECT_TRUE(config().hideprog->isChecked());
    EXPECT_EQ(main().shortcutOf(main().GrabScreen), 24659);
}

TEST_F(Settings, CancelKeepsTheControlsUntilTheNextOpening)
{
    start();
    config().hideprog->setChecked(false);
    config().Button2Click();
    EXPECT_FALSE(config().hideprog->isChecked()); // the captures use it until then
    EXPECT_EQ(stored(), kDefaults);
    config().show(); // every opening shows what is stored
    EXPECT_TRUE(config().hideprog->isChecked());
    config().hide();

    // A store deleted while the program runs is written again on opening.
    removeSettings();
    // The typed 9 is replaced, because opening reloads the controls from the store it has just
    // rewritten.
    config().Delay->setText("9");
    config().show();
    EXPECT_EQ(config().Delay->text(), "1500");
    EXPECT_EQ(stored(), kDefaults);
    config().hide();
}

TEST_F(Settings, DelayTakesFiveTypedDigits)
{
    start();
    DelayEdit* d = config().Delay;
    d->clear();
    // 'a' is refused with one beep; the digits around it are kept.
    QTest::keyClicks(d, "12a3");
    EXPECT_EQ(d->text(), "123");
    EXPECT_EQ(desktop.beeps, 1);
    // Only 4 and 5 fit; 6 and 7 are dropped without a beep, since the count is still one until the
    // minus below.
    QTest::keyClicks(d, "4567");
    EXPECT_EQ(d->text(), "12345");
    QTest::keyClick(d, Qt::Key_Backspace);
    EXPECT_EQ(d->text(), "1234");
    // A minus is refused like a letter, bringing the beeps to two.
    QTest::keyClick(d, Qt::Key_Minus);
    EXPECT_EQ(d->text(), "1234");
    EXPECT_EQ(desktop.beeps, 2);
}

TEST_F(Settings, HotKeyFieldsNeedCtrlOrAlt)
{
    start();
    HotKeyEdit* f = config().rec;
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int code;
    };
    // Shift alone or no modifier gives 0; a shifted symbol is stored as its unshifted key, '!' as
    // 0x31, and keypad 5 as 0x65 rather than 0x35.
    for (const Case c : {Case{Qt::Key_F5, Qt::ControlModifier | Qt::AltModifier, 16384 + 32768 + 0x74},
                         Case{Qt::Key_S, Qt::ShiftModifier, 0}, Case{Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, 24576 + 0x31},
                         Case{Qt::Key_Q, Qt::NoModifier, 0}, Case{Qt::Key_Tab, Qt::AltModifier, 32768 + 0x09},
                         Case{Qt::Key_5, Qt::ControlModifier | Qt::KeypadModifier, 16384 + 0x65}}) {
        // Each case starts from a set value so that a press which clears the field shows as 0.
        f->setHotKey(24658);
        QTest::keyClick(f, c.key, c.mods);
        EXPECT_EQ(f->hotKey(), c.code) << c.key;
    }
    // A lone modifier press changes nothing.
    f->setHotKey(24658);
    QTest::keyClick(f, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(f->hotKey(), 24658);
    EXPECT_EQ(f->text(), shortcut::text(24658));
}

TEST_F(Settings, ReturnAndEscapeInAHotKeyFieldGoToTheDialog)
{
    start();
    TConfigfrm& c = config();
    c.pages->setCurrentIndex(1);
    struct Case {
        Qt::Key key;
        int typed;
        int stored; // after the key
    };
    // Return presses OK, Escape Cancel; the field keeps what it held.
    for (const Case k : {Case{Qt::Key_Return, 32768 + 0x52, 32768 + 0x52}, Case{Qt::Key_Enter, 32768 + 0x45, 32768 + 0x45},
                         Case{Qt::Key_Escape, 16384 + 0x51, 32768 + 0x45}}) {
        // Return, Enter and Escape each close the dialog, so it is shown again every round.
        c.show();
        c.rec->setFocus();
        c.rec->setHotKey(k.typed);
        // Enter is sent with the keypad modifier, as it comes from the keypad.
        QTest::keyClick(c.rec, k.key, k.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_FALSE(c.isVisible()) << k.key;
        EXPECT_EQ(c.rec->hotKey(), k.typed) << k.key;
        EXPECT_EQ(stored()["Hot Keys/Rectangle"], k.stored) << k.key;
    }
    // With Ctrl they are combinations; Tab stays a key.
    c.show();
    QTest::keyClick(c.rec, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(c.rec->hotKey(), 16384 + 0x0D);
    QTest::keyClick(c.rec, Qt::Key_Escape, Qt::AltModifier);
    EXPECT_EQ(c.rec->hotKey(), 32768 + 0x1B);
    // Plain Tab has neither Ctrl nor Alt, so the field reads none and the dialog stays open.
    QTest::keyClick(c.rec, Qt::Key_Tab);
    EXPECT_EQ(c.rec->hotKey(), 0);
    EXPECT_TRUE(c.isVisible());
    c.hide();
}
