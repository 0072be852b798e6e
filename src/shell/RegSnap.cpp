/*
 * Moves the capture settings between a per-user QSettings store, the configuration dialog's
 * controls and the capture menu's shortcuts. Loading reads each value with a fallback default, and
 * writes every default when the store is empty. Saving reads the controls. Each write is synced
 * and checked at once, so a refusal throws naming that value. The seven key combinations are
 * walked through one table that ties each store name to its dialog field and menu item.
 */
#include "shell/RegSnap.h"

#include "app/Convert.h"
#include "app/Errors.h"
#include "app/Program.h"
#include "shell/ConfigSnap.h"
#include "shell/HotKeyEdit.h"
#include "shell/ProgramWindows.h"
#include "shell/ShortcutCode.h"
#include "shell/mainSnap.h"

#include <QCheckBox>
#include <QCoreApplication>

#include <array>

namespace {

// One capture command: its name in the hot-key group, the dialog's hot-key field and the main
// window's menu item as member pointers, and the code written when nothing is stored.
struct HotKeyRow {
    const char* value;
    HotKeyEdit* TConfigfrm::*field;
    QAction* TScreenfrm::*item;
    int defaultCode;
};

// In the order the routines walk them.
const std::array<HotKeyRow, 7> kHotKeys = {{
    {"Screen", &TConfigfrm::Scrn, &TScreenfrm::GrabScreen, 24659},
    {"Rectangle", &TConfigfrm::rec, &TScreenfrm::GrabRectangle, 24658},
    {"Window", &TConfigfrm::wnd, &TScreenfrm::GrabWindow, 24663},
    {"Active Window", &TConfigfrm::active, &TScreenfrm::GrabActiveWindow1, 24647},
    {"AW Client", &TConfigfrm::aclient, &TScreenfrm::GrabActiveWindowClient1, 24660},
    {"Custom Region", &TConfigfrm::cust, &TScreenfrm::CustomRegion1, 24643},
    {"Client Area", &TConfigfrm::client, &TScreenfrm::Client, 24641},
}};

constexpr int kDefaultHideprog = 1;
constexpr int kDefaultConfirm = 0;
constexpr int kDefaultCoords = 1;
constexpr int kDefaultTime = 1500;

int readInt(const QSettings& s, const char* name, int fallback)
{
    bool ok = false;
    // A missing key, or a value that is no integer, leaves ok false, so the fallback is returned.
    const int v = s.value(QLatin1String(name)).toInt(&ok);
    return ok ? v : fallback;
}

// One value into the store, written through at once so that a refusal names
// the value and leaves those before it stored.
void writeInt(QSettings& s, const char* name, int value)
{
    s.setValue(QLatin1String(name), value);
    s.sync();
    if (s.status() != QSettings::NoError)
        throwError<ERegistryException>(
            QCoreApplication::translate("Settings", "Failed to set data for '%1'").arg(QLatin1String(name)));
}

void setShortcut(const HotKeyRow& row, int code)
{
    (program().Configfrm->*row.field)->setHotKey(code);
    // The dialog's field and the menu's shortcut are set together, so both show the same code.
    program().Screenfrm->setCaptureShortcut(program().Screenfrm->*row.item, code);
}

} // namespace

std::unique_ptr<QSettings> openSettings()
{
    auto s = std::make_unique<QSettings>(QStringLiteral("Tarvolin"), QStringLiteral("Glintor32"));
    // The current user's settings only: organisation-wide and system-wide
    // files would hide that nothing is stored yet.
    s->setFallbacksEnabled(false);
    return s;
}

void LoadSettings()
{
    auto s = openSettings();
    // With fallbacks off only the current user's keys count, so an empty list means nothing was
    // ever stored.
    if (s->allKeys().isEmpty()) {
        WriteDefaultSettings(*s);
        return;
    }
    TConfigfrm& c = *program().Configfrm;
    c.hideprog->setChecked(readInt(*s, "Hideprog", kDefaultHideprog) != 0);
    c.confirm->setChecked(readInt(*s, "Confirm", kDefaultConfirm) != 0);
    c.coords->setChecked(readInt(*s, "Coords", kDefaultCoords) != 0);
    c.Delay->setText(QString::number(std::max(0, readInt(*s, "Time", kDefaultTime))));
    s->beginGroup(QLatin1String(kHotKeysGroup));
    for (const HotKeyRow& row : kHotKeys) {
        // A number that is no combination could never fire: none.
        const int code = readInt(*s, row.value, row.defaultCode);
        // Example: a stored 256 sets a bit outside the key byte and the modifier bits, so isValid
        // fails and the command gets no shortcut.
        setShortcut(row, shortcut::isValid(code) ? code : 0);
    }
    s->endGroup();
}

void WriteDefaultSettings(QSettings& s)
{
    TConfigfrm& c = *program().Configfrm;
    writeInt(s, "Hideprog", kDefaultHideprog);
    // Each control is set right after its value is written, so if a write throws, the later
    // controls keep what they showed.
    c.hideprog->setChecked(true);
    writeInt(s, "Confirm", kDefaultConfirm);
    c.confirm->setChecked(false);
    writeInt(s, "Coords", kDefaultCoords);
    c.coords->setChecked(true);
    writeInt(s, "Time", kDefaultTime);
    c.Delay->setText(QString::number(kDefaultTime));
    s.beginGroup(QLatin1String(kHotKeysGroup));
    for (const HotKeyRow& row : kHotKeys) {
        writeInt(s, row.value, row.defaultCode);
        setShortcut(row, row.defaultCode);
    }
    s.endGroup();
}

void SaveSettings()
{
    TConfigfrm& c = *program().Configfrm;
    auto s = openSettings();
    writeInt(*s, "Hideprog", c.hideprog->isChecked() ? 1 : 0);
    writeInt(*s, "Confirm", c.confirm->isChecked() ? 1 : 0);
    writeInt(*s, "Coords", c.coords->isChecked() ? 1 : 0);
    // StrToInt runs before any hot key is touched. A delay that is no number therefore stops the
    // save with the three checkboxes stored and no shortcut changed.
    writeInt(*s, "Time", StrToInt(c.Delay->text()));
    s->beginGroup(QLatin1String(kHotKeysGroup));
    for (const HotKeyRow& row : kHotKeys) {
        const int code = (c.*row.field)->hotKey();
        writeInt(*s, row.value, code);
        setShortcut(row, code);
    }
    s->endGroup();
}
