#pragma once
// The stored settings: four capture settings, the capture screen and the
// key combinations of the seven capture commands, every value an integer. They live in the
// configuration dialog's controls and the capture menu's shortcuts.

#include <QSettings>

#include <memory>

// Organisation "Tarvolin", application "Glintor32". A fresh object for
// each routine, so a file deleted while the program runs is noticed.
std::unique_ptr<QSettings> openSettings();

// Stored settings into the dialog's controls and the capture menu; writes
// the defaults when nothing is stored. A missing or non-integer value reads
// as its default, and a negative "Time" as 0.
void LoadSettings();
// The controls into the store and the capture menu. Throws EConvertError
// for a delay that is not a number and ERegistryException for a value the
// store refused; values written before stay written.
void SaveSettings();
// The defaults into the store, the controls and the capture menu.
void WriteDefaultSettings(QSettings& settings);

// The group of the key combinations.
inline constexpr const char* kHotKeysGroup = "Hot Keys";
