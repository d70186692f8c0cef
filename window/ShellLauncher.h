#pragma once

// Makes BkUtils::ShellOpen open its targets through the platform's shell
// call, with the main window as owner and the texts as the window's fields
// hold them. The program calls it once at start-up, before any link is
// followed; so do tests that follow links.
void InstallShellLauncher();
