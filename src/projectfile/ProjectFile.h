// Reading and writing whole projects, and the chunks of a project's own
// settings, textures, sounds and materials. Document chunks (objects,
// figures, sequences, scenes) are read and written through DocumentChunks,
// which the document kinds fill in; a kind without its hooks is skipped.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class Attribute;
class AttributeTree;
class EditableScreen;
class Material;
class MaterialProperties;
class NameTree;
class NamedItem;
class Project;
class ProjectTexture;
class SoundObject;
class UserViewpoint;
struct ProjectLighting;
struct TexGen;
struct TextureChannel;
struct ViewParams;
struct LayerTable;

// Kind bits of a read.
enum ReadKind : int32_t {
    READ_OBJECTS = 1,
    READ_FIGURES = 2,
    READ_SEQUENCES = 4,
    READ_SCENES = 8,
    READ_TEXTURES = 16,
    READ_EVERYTHING = 65535,
};

enum DocumentKind : int32_t { DOC_OBJECT = 0, DOC_FIGURE = 1, DOC_SEQUENCE = 2, DOC_SCENE = 3, DOC_KIND_COUNT = 4 };

// What each document kind supplies. Every hook may be null.
struct DocumentChunkHooks {
    // Called with the kind's keyword current: reads the chunk and adds the
    // document to the project. A document it cannot add is left out; the
    // read fails only through a reported error.
    void (*read)(Project* project) = nullptr;
    // Writes one document chunk.
    void (*write)(EditableScreen* document) = nullptr;
    // Partial writing: marks the textures, materials and documents the
    // document needs (their marks were cleared before).
    void (*markDependencies)(Project* project, EditableScreen* document) = nullptr;
};
extern DocumentChunkHooks DocumentChunks[DOC_KIND_COUNT];

// For a document hook that cannot build all of what its chunk holds: the
// top-level chunk just read, from its keyword (at offset start) to the token
// before the current one, kept as text and written back where it stood, as
// a chunk of an unknown keyword is. False, with an error reported, when the
// input cannot give the bytes again.
bool KeepReadChunk(Project* project, int64_t start);

// Where a kept chunk (Project::keptChunks) stands: after which top-level
// chunk, in the order the writer writes them.
enum KeptChunkPlace : int32_t {
    KEPT_AT_START = 0,
    KEPT_AFTER_HEADER,
    KEPT_AFTER_DESCRIPTION,
    KEPT_AFTER_ENVIRONMENT,
    KEPT_AFTER_DEFAULTFONT,
    KEPT_AFTER_VIEW,
    KEPT_AFTER_TEXTURE,
    KEPT_AFTER_SOUND,
    KEPT_AFTER_MATERIAL,
    KEPT_AFTER_DOCUMENT,  // plus the DocumentKind
    KEPT_PLACE_COUNT = KEPT_AFTER_DOCUMENT + DOC_KIND_COUNT,
};

// The version the writer puts in the header, and its build date.
extern const char* const kProjectFileVersion;  // "1.01.1395"
extern const char* const kProjectBuildDate;    // "2021.1.5"

// ------------------------------------------------------------ whole project

// A new project read from path, or null when the file cannot be opened (with
// "Can't open file:", the path and the system's reason; anything but a
// regular file is refused), holds an error (with "Can't read file:", the path
// and the line) or cannot be held in memory (the half-read project is closed,
// the current project stays as it was). Null always follows one box telling
// why: the caller adds none. What
// interrupted saves of the file left beside it is removed first. name
// null: a free unnamed name. kindMask: ReadKind bits of the documents and
// textures taken.
Project* ReadProjectFile(const char* path, const char* name, int32_t kindMask);
// Writes the project to path (null: its own path) through a new file that
// replaces the old one only once complete on the disk. Without copy, the
// modified flags are cleared on success, and temporaries that crashed saves
// of the file left beside it are removed; the project remembers the file's
// stamp (diskStamp). On failure, running out of memory included, the old file
// is left as it was, the new one removed, and the user is told why ("Can't
// save file:", the path and the system's reason, or "Not enough memory to
// save file:" and the path). True when the file is in place.
bool WriteProjectFile(Project* project, const char* path, bool copy);
// The body of a project file, written to the write under way.
void WriteProjectChunks(Project* project, bool copy);
// Autosave's writer: a copy of the project to an open stream.
bool WriteProjectCopy(Project* project, FILE* stream);
// Connects WriteProjectCopy to the autosave hook.
void InstallProjectFileWriter();

// One document with what it needs (partial files). False when the path is
// null or the file cannot be written.
bool WriteObjectFile(EditableScreen* object, const char* path);
bool WriteFigureFile(EditableScreen* figure, const char* path, bool withDependencies);
bool WriteSequenceFile(EditableScreen* sequence, const char* path, bool withDependencies);
bool WriteSceneFile(EditableScreen* scene, const char* path, bool withDependencies);

// Adds an item read from the file to a project list, in the order read. A
// name an earlier item of the list holds is changed as a second object of a
// name is (the name without its trailing digits, emptyStem for none left,
// then the first free "%02d" from 0), and the read tells the user once how
// many were renamed. False only when no name could be found.
bool AddReadItem(NameTree& list, NamedItem* item, const char* emptyStem);

bool ReadHeader();
bool ReadDescription(Project* project);
void WriteHeader();
void WriteDescription(const std::string& text);
void WriteMarkedTextures(Project* project);
void WriteMarkedMaterials(Material* first);

// -------------------------------------------- environment, views, attributes

bool ReadEnvironment(Project* project);
void WriteEnvironment(Project* project);
bool ReadLighting(ProjectLighting* lighting);
void WriteLighting(const ProjectLighting& lighting);
bool ReadFilm(Project* project);
void WriteFilm(Project* project);
bool ReadImageSize(Project* project);
void WriteImageSize(Project* project);
bool ReadDefaultFont(Project* project);
void WriteDefaultFont(Project* project);
// Called after the keyword; *name is empty when the chunk gave none.
bool ReadUserView(ViewParams* view, std::string* name);
void WriteUserViews(Project* project);
void WriteUserView(const UserViewpoint* viewpoint);
// Null only when "{" is missing; the caller owns the table.
LayerTable* ReadLayers();
void WriteLayers(const LayerTable* table);
Attribute* ReadAttribute();
void WriteAttributes(const Attribute* first);

// ------------------------------------------------ textures, texgen, sounds

ProjectTexture* ReadTexture();
void WriteTexture(const ProjectTexture* texture);
bool ReadTextureParams(TextureChannel* channel);
void WriteTextureParams(const TextureChannel& channel);
bool ReadTexGen(TexGen* generator);
void WriteTexGen(const TexGen& generator);
SoundObject* ReadSound(Project* project);
void WriteSound(const SoundObject* sound);
bool ReadSoundSpec(Project* project);
void WriteSoundSpec(const Project* project);

// ---------------------------------------------------------------- materials

// The materials of one document chunk read without a name, newest first.
// The list does not own them: whoever took the material from ReadMaterial does.
// A document reader keeps them, and the named materials that mesh slots point
// at until the document binds its names, in held.
struct UnnamedMaterialList {
    std::vector<Material*> materials;
    std::vector<std::unique_ptr<Material>> held;

    UnnamedMaterialList();
    ~UnnamedMaterialList();
    UnnamedMaterialList(const UnnamedMaterialList&) = delete;
    UnnamedMaterialList& operator=(const UnnamedMaterialList&) = delete;
    bool Contains(const Material* material) const;
    // Gives every material of the list to held.
    void HoldAll();

    // Where MakeUnnamedMaterial's last search ended, the names of the list
    // and its size then: while the list has only grown by MakeUnnamedMaterial,
    // every number below the cursor is taken and the names are those of the
    // list.
    int32_t unnamedCursor = 1;
    size_t sizeAtCursor = 0;
    std::unordered_set<std::string> names;
};

Material* ReadMaterial(UnnamedMaterialList* unnamed);
MaterialProperties* ReadMaterialProperties(bool* texturesRead);
// A new material named " -- UNNAMED" with the first number from 1 ("%02d")
// that no material of the list has, put at the head of the list.
Material* MakeUnnamedMaterial(UnnamedMaterialList* unnamed);
void NameUnnamedMaterials(EditableScreen* document, UnnamedMaterialList* unnamed);
void WriteMaterial(const Material* material);
void WriteMaterialProperties(const MaterialProperties& properties, int32_t keyword);
void WriteMaterialReference(const Material* material, const char* name);
