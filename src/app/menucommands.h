#pragma once

// The main menu's dialog commands, and which of them save the settings when
// their dialog closes. Changes made in the other dialogs reach the settings
// file at the next save, at exit at the latest.
enum class MenuCommand {
    Port,
    DDay,
    FormSet,
    ProgramSeting,
    WeatherSet,
    Control,
    PowerOnOff,
    Ent,
    PLCSet,
    LogFile,
    ReceiveTime,
    GolfData,
    Env,
    GolfColor,
    SchShow,
    About,
};

// True when closing the command's dialog with the given modal result (1 = OK)
// saves the settings.
bool SavesSettingsAfter(MenuCommand command, int modalResult);
