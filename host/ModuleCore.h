#pragma once

#include <QString>

// The part of the module a run without screens needs: the number and date
// formats, Global_Library and its session. Nothing here touches widgets, so
// a program that links only this (neogrid-export) loads no windowing
// library at start-up. module::load() and module::dbSync() build on it.
namespace module::core {

// The workstation's number format, Global_Library (unless it exists) and
// the ERP's short date format.
void load();
// Frees Global_Library.
void release();
// DBSyncXE's work on Global_Library's connection: the host's settings text
// (SERVER NAME, USER NAME, PASSWORD, DEFAULT COMPANY) applied, then the
// connection opened (its after-connect step prepares the session). Throws
// on failure.
void connect(const QString &settingsText);

} // namespace module::core
