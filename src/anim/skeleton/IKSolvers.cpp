// The IK solvers: the chain's error measure, the angle step every solver
// takes, and the Jacobian pseudo-inverse, Jacobian-transpose and annealing
// searches. Positions are in figure space; angles in degrees.
#include "anim/skeleton/IKChain.h"

#include "anim/skeleton/Bone.h"
#include "foundation/Random15.h"

#include <cmath>
#include <vector>

namespace {

constexpr float kDegreesPerRadian = 57.295826f;
// Both Jacobian solvers stop at an error of this size or less. SolveMonteCarlo has its own looser
// mark of 0.01.
constexpr float kReached = 0.001f;


// Scaled by the chain's factor so that callers can compare the result with chain->target directly.
Point3 TipOf(const IKChain* chain)
{
    Point3 tip;
    Bone::GetTipPosition(&tip, chain->endBone);
    return tip * chain->scaleFactor;
}

// Into [-360, 360] by 720, then into the limits unless the axis is unlimited.
float KeepAngle(const JointDOF& dof, float a)
{
    // Two whole turns leave the bone facing the same way: 400 becomes -320. The shift is made
    // once, so on an unlimited axis an input further than 1080 degrees from zero still ends
    // outside the range.
    if (a < -360.0f) a += 720.0f;
    if (a > 360.0f) a -= 720.0f;
    if (!dof.unlimited) {
        if (a < dof.minAngle) a = dof.minAngle;
        if (a > dof.maxAngle) a = dof.maxAngle;
    }
    return a;
}

// Keeps the joint's own angle and its axis record equal; a joint without a record has just its
// own.
void SetAngle(IKJoint& joint, float a)
{
    joint.angle = a;
    if (joint.dof) joint.dof->angle = a;
}

// The Jacobian columns: per joint the rotation axis (the row of the bone's
// posed frame) crossed with the arm from the pivot to the target. The frame
// is rebuilt once per bone.
std::vector<Point3> Columns(IKChain* chain, bool scaledBase)
{
    std::vector<Point3> columns(size_t(chain->jointCount));
    const Bone* frameBone = nullptr;
    Float4x4 frame;
    Point3 base;
    for (int32_t i = 0; i < chain->jointCount; i++) {
        const IKJoint& j = chain->joints[size_t(i)];
        // Neighbouring joints of one bone share a frame: bones A, A, A, B, B cost two builds. The
        // test looks at the previous bone alone, so a bone met again later is built again.
        if (j.bone != frameBone) {
            frameBone = j.bone;
            Bone::BuildMatrix(j.bone, &frame, false, ' ');
            // The transpose solver asks for the base position times scaleFactor; the inverse
            // solver takes the translation row of the frame as it stands.
            if (scaledBase) {
                Bone::GetBasePosition(&base, j.bone);
                base = base * chain->scaleFactor;
            } else {
                base = frame.Row(3);
            }
        }
        // An axis letter other than Y or Z counts as X, row 0.
        const Point3 axis = frame.Row(j.axis == 'Y' ? 1 : j.axis == 'Z' ? 2 : 0);
        columns[size_t(i)] = Cross(axis, chain->target - base);
    }
    return columns;
}

// A snapshot of the pose, one entry per joint, that SetDofAngles can put back. The axis record's
// angle wins over the joint's own.
std::vector<float> DofAngles(const IKChain* chain)
{
    std::vector<float> angles(size_t(chain->jointCount));
    for (int32_t i = 0; i < chain->jointCount; i++) {
        const IKJoint& j = chain->joints[size_t(i)];
        angles[size_t(i)] = j.dof ? j.dof->angle : j.angle;
    }
    return angles;
}

// Writes the axis records and leaves joint.angle alone, unlike SetAngle. The list must hold
// jointCount entries.
void SetDofAngles(IKChain* chain, const std::vector<float>& angles)
{
    for (int32_t i = 0; i < chain->jointCount; i++)
        if (JointDOF* dof = chain->joints[size_t(i)].dof) dof->angle = angles[size_t(i)];
}

}  // namespace

// Turns each joint by its column's dot product with the direction, taken as radians and scaled by
// gain and weight. The columns, and the optional arrays when given, need an entry for each joint
// visited. Joints without an axis record are skipped, and their entries in deltas and angles stay
// as the caller left them.
void ApplyAngleIncrements(std::vector<IKJoint>& joints, const Point3& direction, const Point3* columns, int count,
                          float gain, const float* weights, float* deltas, float* angles)
{
    for (int i = 0; i < count && size_t(i) < joints.size(); i++) {
        IKJoint& joint = joints[size_t(i)];
        if (!joint.dof) continue;
        const float v = Dot(columns[i], direction) * gain * (weights ? weights[i] : 1.0f);
        const float previous = joint.dof->angle;
        const float a = KeepAngle(*joint.dof, v * kDegreesPerRadian + previous);
        if (angles) angles[i] = a;
        // The change after wrapping and limiting, not the one asked for: 10 degrees more from 85
        // under a limit of 90 gives 5.
        if (deltas) deltas[i] = a - previous;
        SetAngle(joint, a);
    }
}

// Returns the error the solvers test for having arrived and leaves in resultCost the same goal
// plus the limit penalty. Each call overwrites resultCost, so a caller must read it before
// evaluating again.
float IKChain::Evaluate(Point3* tipOut, Quaternion* orientationOut)
{
    // 1. The tip's distance to the target.
    const Point3 tip = endBone ? TipOf(this) : Point3{};
    const float distance = (target - tip).Length();
    // 2. The orientation error against the goal measured from the reference.
    Quaternion q;
    Bone::GetJointOrientation(&q, endBone, ' ');
    Quaternion goal;
    goalOrientation.Multiply(goal, referenceOrientation.Inverse());
    const float gl = std::sqrt(goal.Dot(goal));
    // A goal of zero length is left undivided; its dot product is then 0 and the orientation error
    // comes out as 1.
    if (gl > 0.0f) goal = {goal.x / gl, goal.y / gl, goal.z / gl, goal.w / gl};
    const float d = q.Dot(goal);
    // Squaring makes q and -q, which are the same rotation, score alike. For unit quaternions 90
    // degrees apart d is 0.707, so the error is 0.5.
    const float orientationError = 1.0f - d * d;
    // 3. The limit penalty; an unlimited axis (no range) adds none.
    float penalty = 0.0f;
    for (int32_t i = 0; i < jointCount; i++) {
        const JointDOF* dof = joints[size_t(i)].dof;
        // A range of zero is skipped because the next line divides by it.
        if (!dof || dof->unlimited || !(dof->maxAngle - dof->minAngle != 0.0f)) continue;
        // Grows with the distance from the default angle as a share of the range: 45 degrees off
        // in a range of 180 adds 2.5.
        penalty += 10.0f * std::fabs((dof->angle - dof->defaultAngle) / (dof->maxAngle - dof->minAngle));
    }
    if (tipOut) *tipOut = tip;
    if (orientationOut) *orientationOut = q;
    // 4. The direction goal's form when the first joint serves it.
    if (jointCount > 0 && joints[0].goal == 1) {
        resultCost = 1000.0f * orientationError + penalty;
        return 10.0f * orientationError;
    }
    resultCost = distance * distance + penalty;
    return distance;
}

// Searches by small random turns, keeping the best pose apart from the one it walks from. Each
// pass starts again from the best pose with a lower temperature, which shrinks both the turns and
// the chance of accepting a worse candidate.
float IKChain::SolveMonteCarlo(IKChain* chain)
{
    chain->usedFallback = false;
    const size_t n = size_t(chain->jointCount);
    // 1. The start is the best so far.
    std::vector<float> best = DofAngles(chain);
    Point3 bestTip;
    Quaternion bestQ;
    float bestError = chain->Evaluate(&bestTip, &bestQ);
    float bestCost = chain->resultCost;
    float temperature = 0.1f;
    // The factor is about 0.794; twenty multiplications bring the temperature from 0.1 down to
    // 0.001.
    const float cooling = std::exp(std::log(100.0f) / -20.0f);
    int32_t lastStep = 0;
    std::vector<float> current(n), candidate(n), delta(n, 0.0f);
    // The temperature is captured by reference, so later passes draw smaller turns. For a range of
    // 180 degrees at 0.1 a draw stays within about 1.1 degrees either way.
    const auto draw = [&temperature](float range) {
        const float r = float(theRandom15.Next());
        return range * ((2.0f * r / float(Random15::kMax) - 1.0f) * 0.25f * 0.25f * temperature);
    };
    // 2. Passes at falling temperatures.
    for (int pass = 0; pass < 20; pass++) {
        current = best;
        const float passError = bestError;  // acceptance compares with the pass's start
        float currentCost = bestCost;
        bool accepted = true;
        int32_t step = 0;
        for (; step < 50; step++) {
            // 2.1 A candidate for every joint inside its range.
            for (size_t i = 0; i < n; i++) {
                IKJoint& joint = chain->joints[i];
                if (!joint.dof) continue;
                const JointDOF& dof = *joint.dof;
                // An unlimited axis stores no limits: search half a turn
                // either side of where it stands.
                const float lo = dof.unlimited ? current[i] - 180.0f : dof.minAngle;
                const float hi = dof.unlimited ? current[i] + 180.0f : dof.maxAngle;
                // After step 10 a turn that improved the error is repeated while it keeps helping;
                // otherwise a new one is drawn.
                float d = step > 10 && accepted ? delta[i] : draw(hi - lo);
                float x = current[i] + d;
                for (int attempt = 1; attempt < 50 && (x < lo || x > hi); attempt++) {
                    d = draw(hi - lo);
                    x = current[i] + d;
                }
                // When 49 redraws still miss the range, a last draw is cut to the limit.
                if (x < lo || x > hi) {
                    d = draw(hi - lo);
                    x = std::fmin(std::fmax(current[i] + d, lo), hi);
                }
                // Stored before the wrap on the next line. A turn from 355 to 365 must be
                // remembered as 10, not as the jump to -355, since it may be repeated.
                delta[i] = x - current[i];
                if (dof.unlimited) x = KeepAngle(dof, x);
                candidate[i] = x;
                SetAngle(joint, x);
            }
            // 2.2 - 2.5 Judge it.
            Point3 tip;
            Quaternion q;
            const float e = chain->Evaluate(&tip, &q);
            const float c = chain->resultCost;
            // Under 0.01 poses count as close enough and the cost decides, which brings in the
            // limit penalty; above it the error decides.
            const bool better = e < 0.01f ? c < currentCost : e < passError;
            const bool bestBetter = e < 0.01f ? c < bestCost : e < bestError;
            accepted = better;
            // A candidate that is no better is taken with a chance equal to the temperature, about
            // one in ten at first, however much worse it is. The random number is drawn just in
            // that case, so reordering the test changes the later sequence.
            if (better || float(theRandom15.Next()) / float(Random15::kMax) < temperature) {
                current = candidate;
                currentCost = c;
            }
            if (bestBetter) {
                best = candidate;
                bestError = e;
                bestCost = c;
                bestTip = tip;
                bestQ = q;
            }
            if (bestError <= 0.01f) break;
        }
        lastStep = step;
        temperature *= cooling;
        if (bestError <= 0.01f) break;
    }
    // 3. The best pose stays.
    for (size_t i = 0; i < n; i++) SetAngle(chain->joints[i], best[i]);
    chain->resultTip = bestTip;
    chain->resultOrientation = bestQ;
    // Steps of the last pass, not the total: 50 for a full pass, and the index of the step that
    // succeeded when it ended early.
    chain->iterations = lastStep;
    chain->resultError = bestError;
    chain->resultCost = bestCost;
    return bestError;
}

// Moves every joint along its own column at once, with no matrix to invert. It works on the tip's
// position and does not look at the goal orientation; a chain of one joint goes to the annealing
// search.
float IKChain::SolveJacobianTranspose(IKChain* chain)
{
    chain->usedFallback = false;
    if (chain->jointCount == 1) return SolveMonteCarlo(chain);
    // 1. The distance as it stands.
    Point3 tip = TipOf(chain);
    float best = (tip - chain->target).Length();
    chain->iterations = 0;
    if (chain->jointCount == 0) {
        chain->resultTip = tip;
        chain->resultError = chain->resultCost = best;
        return best;
    }
    // 2. Gradient steps with a shrinking gain.
    const int n = chain->jointCount;
    std::vector<float> bestAngles = DofAngles(chain);
    float alpha = 1.0f, previous = best;
    while (best > kReached) {
        const Point3 e = chain->target - tip;
        const std::vector<Point3> columns = Columns(chain, true);
        Point3 sum;
        for (const Point3& c : columns) sum += c;
        const float g = std::sqrt((e.x * sum.x) * (e.x * sum.x) + (e.y * sum.y) * (e.y * sum.y) +
                                  (e.z * sum.z) * (e.z * sum.z));
        // A zero gradient gives no step (tested before dividing by it).
        if (alpha < 0.001f || !(g > 0.0f)) break;
        // The small constant cancels the degree conversion in ApplyAngleIncrements, so a joint
        // turns Dot(column, e) * 2 * alpha * best / g degrees. With e = (1, 0, 0), best and alpha
        // 1 and column x values of 3 and 1, g is 4 and the turns are 1.5 and 0.5.
        const float step = best * 0.017453279f / g * 2.0f * alpha;
        ApplyAngleIncrements(chain->joints, e * step, columns.data(), n, 1.0f, nullptr, nullptr, nullptr);
        tip = TipOf(chain);
        const float d = (tip - chain->target).Length();
        // A step may move the tip away; the walk goes on from there while the best angles are kept
        // aside.
        if (d < best) {
            best = d;
            bestAngles = DofAngles(chain);
        }
        chain->iterations++;
        if (chain->iterations >= 256 || best <= kReached) break;
        // Ten steps run at full gain. Then a distance more than a quarter above the previous one
        // cuts it by 5 percent, and after step 25 the other steps cut it by 2.
        if (chain->iterations > 10) {
            if (d > 1.25f * previous) alpha *= 0.95f;
            else if (chain->iterations > 25) alpha *= 0.98f;
        }
        previous = d;
    }
    // 3. The best angles stay on the axes.
    SetDofAngles(chain, bestAngles);
    chain->resultTip = tip;
    // Cost and error are both the plain distance here, with no limit penalty.
    chain->resultError = chain->resultCost = best;
    return best;
}

// Solves for the smallest joint turns that move the tip by the error, takes half of them and
// measures again. The columns describe position alone, so a locked orientation goes to the
// annealing search, as does a single joint.
float IKChain::SolveJacobianInverse(IKChain* chain)
{
    chain->usedFallback = false;
    if (chain->jointCount == 1 || chain->lockOrientation) return SolveMonteCarlo(chain);
    // 1. The error as it stands.
    Point3 tip;
    Quaternion q;
    float error = chain->Evaluate(&tip, &q);
    if (chain->jointCount == 0) {
        chain->resultTip = tip;
        chain->resultOrientation = q;
        chain->iterations = 0;
        chain->resultError = error;
        return error;
    }
    // 2. Pseudo-inverse steps.
    const int n = chain->jointCount;
    const std::vector<float> start = DofAngles(chain);
    int32_t t = 0;
    for (;;) {
        Point3 e = chain->target - tip;
        const std::vector<Point3> J = Columns(chain, false);
        // A = J Jt in a 4 x 4 identity, inverted.
        Float4x4 a;
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++) {
                float sum = 0.0f;
                for (const Point3& column : J) sum += column[r] * column[c];
                a.At(r, c) = sum;
            }
        // The fourth row and column stay those of the identity, so the upper 3 x 3 part is the
        // inverse of J Jt.
        Float4x4 inverse;
        inverse.Invert(a);
        // P_i = J_i^T A^-1; R = I - J P.
        std::vector<Point3> P(static_cast<size_t>(n));
        for (int i = 0; i < n; i++)
            for (int c = 0; c < 3; c++)
                P[size_t(i)][c] = J[size_t(i)].x * inverse.At(0, c) + J[size_t(i)].y * inverse.At(1, c) +
                                  J[size_t(i)].z * inverse.At(2, c);
        // R times e is what would be left of the wanted move after the joints made their turns; it
        // is near zero when the inverse is good.
        float R[3][3];
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++) {
                float sum = 0.0f;
                for (int i = 0; i < n; i++) sum += J[size_t(i)][r] * P[size_t(i)][c];
                R[r][c] = (r == c ? 1.0f : 0.0f) - sum;
            }
        // Halve the error until the part the joints cannot follow is small.
        for (int k = 0; k < 99; k++) {
            // The remainder shrinks in step with e: 0.0005 passes the test after three halvings,
            // at 0.0000625.
            if (k > 0) e = e * 0.5f;
            const Point3 re{R[0][0] * e.x + R[0][1] * e.y + R[0][2] * e.z,
                            R[1][0] * e.x + R[1][1] * e.y + R[1][2] * e.z,
                            R[2][0] * e.x + R[2][1] * e.y + R[2][2] * e.z};
            if (re.Length() > 0.0001f) continue;
            for (int i = 0; i < n; i++) {
                IKJoint& joint = chain->joints[size_t(i)];
                if (!joint.dof) continue;
                // Half of the computed turn is taken: 0.2 radians gives 5.73 degrees.
                const float angle = Dot(P[size_t(i)], e) * kDegreesPerRadian * 0.5f + joint.dof->angle;
                SetAngle(joint, KeepAngle(*joint.dof, angle));
            }
            break;
        }
        error = chain->Evaluate(&tip, &q);
        t++;
        // Ends after 101 rounds at the latest.
        if (error <= kReached || t > 100) break;
    }
    chain->resultTip = tip;
    chain->resultOrientation = q;
    chain->iterations = t;
    chain->resultError = error;
    // 4. Not reached: the annealing search from the start.
    if (error > kReached) {
        // The annealing search takes the pose it finds as its first best, so the starting angles
        // must be back before it runs.
        SetDofAngles(chain, start);
        chain->resultError = SolveMonteCarlo(chain);
        // Set after the call because SolveMonteCarlo clears it on entry.
        chain->usedFallback = true;
    }
    return chain->resultError;
}
