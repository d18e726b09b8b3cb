// One open project: the container of a user's documents, textures, sounds and
// global materials. Exactly one open project (or none) is current.
#pragma once

class Material;

class Project {
public:
    Project() = default;
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;
    // Destroys the global materials.
    ~Project();

    // modified = flag; a change also marks the project for autosave and ends
    // its fresh state.
    void SetModified(bool flag);

    bool fresh = false;     // a new untitled project never changed
    bool modified = false;  // changed since read or saved
    Material* globalMaterials = nullptr;  // owned chain
    bool autosavePending = false;  // changed since the last autosave
};

// The project the user works on; null when none is open.
extern Project* CurrentProject;
