/*
 * Holds the running workspace in one pointer; mainWindow reads it, null when unset.
 */
#include "app/Workspace.h"

namespace {
Workspace* current = nullptr;
}

Workspace* workspace() { return current; }

void setWorkspace(Workspace* workspace) { current = workspace; }

QWidget* mainWindow() { return current ? current->mainWidget() : nullptr; }
