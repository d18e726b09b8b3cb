// Program start-up: connects the subsystems that only meet through hooks
// (material services, the project-file writer, mesh drawing through caches).
#pragma once

// Installs every program-wide service; called once from main before any
// project is opened. Calling it again changes nothing.
void InstallProgramServices();
