// The LightWave object format of the older kind (".lwo": an IFF "FORM" of
// type "LWOB", big-endian). Import only: one Object with one mesh component,
// the points as the file has them, faces with their corners reversed, and a
// material per surface in the order polygons or "SURF" chunks first use them
// ("COLR" gives its ambient and diffuse colour). Files of the newer kind
// ("LWO2") are refused with a message.
//
// Every length, count and index is checked against its chunk, the file and
// the surface table: a damaged file counts read errors and gives null, never
// asking for more memory than its bytes fill. Detail polygons are skipped.
#pragma once

#include "formats/ImportExport.h"

class LWOformat : public ImportExport {
public:
    const char* GetDefaultExtension() const override { return ".lwo"; }
    Project* OpenAsProject(const char* path, const char* folder, const char* name, const char* extension) override
    {
        return CommonOpenAsProject(path, folder, name, extension);
    }
    // One new Object named name, or null when the file does not open, is
    // not an LWOB file or any read error occurred.
    Object* Import(Project* project, const char* path, const char* folder, const char* name,
                   const char* extension) override;
};

// The program's one LightWave format object.
LWOformat& TheLWOFormat();
