// The sequence chunk: a sequence's figure, frames, attributes, layers and one
// joint-angle chunk per animated bone axis, each holding a track of float keys.
#include "anim/scene/JointAngle.h"
#include "anim/scene/Sequence.h"
#include "anim/skeleton/Figure.h"
#include "anim/tracks/TrackVariable.h"
#include "foundation/Attribute.h"
#include "foundation/LayerTable.h"
#include "model/Project.h"
#include "projectfile/ChunkHelpers.h"
#include "projectfile/FigureChunks.h"
#include "projectfile/ObjectChunks.h"
#include "projectfile/ProjectKeywords.h"
#include "projectfile/SceneChunks.h"
#include "projectfile/TrackChunks.h"

#include <memory>
#include <string>

namespace {

// Only tracks of joint angles without an expression are stored: anything else
// would make a chunk the reader cannot take.
bool StoresKeys(const JointAngle* angle)
{
    // The order of the tests matters, as each pointer is checked before it is followed. The point
    // curve is required too because WriteSequence writes the track through it without another
    // check.
    const TrackVarBone* track = angle->track.get();
    return track && track->curve && track->curve->knotCount > 0 && track->GetControllerKind() == CK_JOINT_ANGLE &&
           track->pointCurve;
}

// Walks the addresses of the links, so an empty list needs no case of its own. Adding at the end
// keeps the order of the file, and the next save writes the angles in that order. The angle's own
// next is not set here, so it must already be null.
void AppendJointAngle(Sequence* sequence, JointAngle* angle)
{
    JointAngle** tail = &sequence->jointAngles;
    while (*tail) tail = &(*tail)->next;
    *tail = angle;
}

}  // namespace

// Null is returned for an empty chunk and for an error alike; ReadIsGood tells them apart. After
// an error the angle may already be in the sequence, which keeps it.
JointAngle* ReadJointAngleChunk(Sequence* sequence, int32_t frames)
{
    if (!ExpectOpenBrace()) return nullptr;
    // An empty chunk (older writers left such joint angles empty) is skipped.
    if (CurrentToken() == GPScan::RBRACE_SY) {
        AdvanceToken();
        return nullptr;
    }
    std::string bone, axis;
    for (std::string* text : {&bone, &axis}) {
        if (CurrentToken() != GPScan::SCONST_SY) {
            ReadError(READ_ERROR_VALUE_MISSING);
            return nullptr;
        }
        *text = ProjectReader.stringText;
        AdvanceToken();
    }
    // Only the first character counts, and an empty text means X.
    const char letter = axis.empty() ? 'X' : axis[0];
    // A second chunk for the same bone and axis continues the angle already there, so the list
    // holds one angle for each pair.
    JointAngle* angle = sequence->FindJointAngle(bone.c_str(), letter);
    if (!angle) {
        // Made by name only, with a null bone, as the figure may not have been read yet. The track
        // is named from both parts, such as "Hip-X" for bone "Hip" and axis X.
        auto made = std::make_unique<JointAngle>(bone.c_str(), nullptr, letter);
        made->track = std::make_unique<TrackVarBone>();
        made->track->name = bone + "-" + letter;
        made->track->SetAxis(letter);
        made->track->SetBone(nullptr);
        angle = made.release();
        AppendJointAngle(sequence, angle);
    }
    // Sized before its keys are read. Zero means that no frame count has come yet;
    // ReadSequenceChunk sets the count again at the end.
    if (frames > 0) angle->track->SetLength(frames);
    // The track may be left out, but any other keyword here is an error and is not skipped.
    if (CurrentToken() == GPScan::IDENT_SY) {
        if (LookupKeyword() != KW_TRACK) {
            ReadError(READ_ERROR_VALUE_MISSING);
            return nullptr;
        }
        AdvanceToken();
        if (!ReadJointAngleTrack(&angle->track)) return nullptr;
    }
    if (!ExpectCloseBrace()) return nullptr;
    return angle;
}

// Chunks may come in any order. Joint angles that stand before the frame count are read with
// frames still 0 and get their length from the last SetFrameCount.
Sequence* ReadSequenceChunk()
{
    std::string name;
    if (!ReadDocumentOpening(&name)) return nullptr;
    auto sequence = std::make_unique<Sequence>(name.c_str());
    int32_t frames = 0;
    bool framesSeen = false, shortened = false;
    ReadChunkRest([&](int32_t keyword) {
        switch (keyword) {
        case KW_FIGURE: {
            AdvanceToken();
            std::string figure;
            if (ReadStringValue(&figure)) sequence->figureName = figure;
            return true;
        }
        case KW_JOINTANGLE:
            AdvanceToken();
            ReadJointAngleChunk(sequence.get(), frames);
            return true;
        case KW_FRAMES:
            AdvanceToken();
            if (ReadFrameCount(&frames, &shortened)) {
                sequence->SetFrameCount(frames);
                framesSeen = true;
            }
            return true;
        default:
            // Attributes, folder, and the layer table: written with the
            // sequence, so read back with it.
            return ReadDocumentKey(keyword, sequence.get());
        }
    });
    // Repeated now that all the angles are in the list. Without a frame count in the file the
    // sequence keeps the one it was made with.
    if (framesSeen) sequence->SetFrameCount(frames);
    if (shortened) ProjectReader.notices.shortenedDocuments++;
    return sequence.release();
}

void WriteSequence(Sequence* sequence)
{
    OpenChunk(KW_SEQUENCE);
    WriteSeparator();
    WriteQuotedString(sequence->GetName());
    if (sequence->GetFolder()[0]) WriteStringChunk(KW_FOLDER, sequence->GetFolder());
    // Unbound, the sequence keeps the name of the figure it was read with, as
    // elements keep the names of their missing documents.
    if (sequence->figure) WriteStringChunk(KW_FIGURE, sequence->figure->GetName());
    else if (sequence->figureName != Sequence::kNoFigureName) WriteStringChunk(KW_FIGURE, sequence->figureName.c_str());
    // Stands before the joint angles so that the reader can size each track as it meets it.
    WriteIntChunk(KW_FRAMES, sequence->GetFrameCount());
    WriteAttributes(sequence->attributes.First());
    WriteLayers(sequence->GetLayerTable());
    for (JointAngle* angle = sequence->jointAngles; angle; angle = angle->next) {
        if (!StoresKeys(angle)) continue;
        OpenChunk(KW_JOINTANGLE);
        WriteSeparator();
        WriteQuotedString(angle->boneName);
        WriteSeparator();
        // The reader expects two quoted strings, so the single letter is made into a string of one
        // character.
        const char axis[2] = {angle->axisLetter, '\0'};
        WriteQuotedString(axis);
        WriteFloatTrack(*angle->track->pointCurve, nullptr);
        CloseChunkOnNewLine();
    }
    CloseChunkOnNewLine();
}

// As with scenes, the sequence stays owned here until the project's list has taken it, and the
// first one added becomes current.
void ReadSequenceDocument(Project* project)
{
    AdvanceToken();
    std::unique_ptr<Sequence> sequence{ReadSequenceChunk()};
    if (!sequence || !ReadIsGood()) return;
    if (!AddReadItem(project->sequences, sequence.get(), "sequence")) return;
    if (!project->currentSequence) project->currentSequence = sequence.get();
    sequence.release();
}

void WriteSequenceDocument(EditableScreen* document) { WriteSequence(static_cast<Sequence*>(document)); }

// An unbound sequence has nothing to mark. The figure is tagged itself before what it depends on
// is followed.
void MarkSequenceDependencies(Project* project, EditableScreen* document)
{
    Figure* figure = static_cast<Sequence*>(document)->figure;
    if (!project || !figure) return;
    figure->tag = 1;
    MarkFigureDependencies(project, figure);
}
