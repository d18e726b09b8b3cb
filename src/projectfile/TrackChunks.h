// The key and track chunks of animated channels: a track chunk holds one key
// chunk per key of a channel's curve (floatkey, pointkey, qkey, booleankey),
// in frame order. Controllers and the joint angles of sequences hold them.
//
// Readers start on the "{" after their keyword and report errors through the
// lexical layer; writers write to the write under way.
#pragma once

#include "anim/curves/Knots.h"

#include <cstdint>
#include <memory>

class Bezier;
class BezierB;
class BezierQ;
class Controller;
class TrackVariable;
class TrackVarBone;

// The mode of a key's letter string (null: none given): "C" corner, "L"
// limit, "T" step, anything else smooth; only the first letter counts.
KnotMode ParseKeyMode(const char* letters);

// A track chunk read into a new channel, made by the first key chunk (a
// joint-angle channel for float keys when jointChannel is set). *track is
// empty after a chunk without keys. Keys of a kind the channel has no curve
// for are read and left out. True when no error was reported.
bool ReadTrackChunk(std::unique_ptr<TrackVariable>* track, bool jointChannel);
// The track of a sequence's joint angle: only float keys count, added to
// *track (a new joint-angle channel when it is empty).
bool ReadJointAngleTrack(std::unique_ptr<TrackVarBone>* track);

// The track chunk of a curve. With a controller, keys inside its sequence
// ranges are left out (they belong to the sequences placed there); float
// keys generated from phoneme references are never written.
void WriteFloatTrack(const Bezier& curve, const Controller* controller);
void WritePointTrack(const Bezier& curve, const Controller* controller);
void WriteRotationTrack(const BezierQ& curve, const Controller* controller);
void WriteBooleanTrack(const BezierB& curve, const Controller* controller);
