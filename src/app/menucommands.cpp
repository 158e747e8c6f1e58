/*
 * Decides from the command and modal result whether closing a menu dialog saves settings.
 */
#include "app/menucommands.h"

bool SavesSettingsAfter(MenuCommand command, int modalResult)
{
    switch (command) {
    case MenuCommand::Control:
    case MenuCommand::Ent:
    case MenuCommand::PLCSet:
    case MenuCommand::GolfColor:
        return true; // whatever closed the dialog
    case MenuCommand::PowerOnOff:
        return modalResult == 1;
    default:
        return false;
    }
}
