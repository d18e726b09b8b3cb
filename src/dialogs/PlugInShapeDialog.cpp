/*
 * Edits a plug-in shape's declared parameters, smoothing angle and subdivision settings.
 * LoadFromComRec copies the shape into the dialog's fields and rows, Initialize keeps a second
 * copy for RestoreState, and FillControls shows the fields. Edits return by two ways: HandleEvent
 * writes a single control to the shape when it loses the focus or is clicked, and ReadControls
 * followed by ApplyToComRec takes the whole form. Row i stands for parameter i throughout, and its
 * isFloat flag decides which parameter type the pointer is cast to.
 */
#include "dialogs/PlugInShapeDialog.h"

#include "app/DialogRunner.h"
#include "foundation/Messages.h"
#include "dialogs/DialogLauncher.h"
#include "model/ParametericPlugInCom.h"
#include "model/Parameter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Row i has its edit at kFirstValue + i and its label at kFirstLabel + i. Ten rows end at 1016, so
// an eleventh would run into kWorking at 1017.
constexpr int kTitle = 1079, kSmooth = 1001, kFirstValue = 1007, kFirstLabel = 1107;
constexpr int kWorking = 1017, kFinal = 1018, kUpdate = 1031, kSubdivide = 1032;

// A NaN becomes 0, as std::clamp would let it through; 200 becomes 180.
float ClampAngle(double a) { return static_cast<float>(std::isnan(a) ? 0.0 : std::clamp(a, 0.0, 180.0)); }

// The parameter must be an integer one, as the cast is unchecked; ReadParameter makes sure of it
// with isFloat.
int32_t ClampInt(const Parameter* p, int32_t v)
{
    const auto* ip = static_cast<const IntParameter*>(p);
    // std::clamp needs its lower bound not to exceed the upper. If a script declares minimum 5 and
    // maximum 2, the upper bound becomes 5 and the answer is 5.
    return std::clamp(v, ip->minimum, std::max(ip->minimum, ip->maximum));
}

float ClampFloat(const Parameter* p, double v)
{
    const auto* fp = static_cast<const FloatParameter*>(p);
    // A NaN fails every comparison and would pass through the clamp, so it is replaced by the
    // minimum.
    if (std::isnan(v)) return fp->minimum;
    return static_cast<float>(std::clamp(v, double(fp->minimum), double(std::max(fp->minimum, fp->maximum))));
}

} // namespace

ParametericPlugInDialog::ParametericPlugInDialog(ParametericPlugInCom* s)
    : BaseComRecDialog("EditParametericPlugIn"), shape(s)
{
    component = s;
}

void ParametericPlugInDialog::LoadFromComRec()
{
    BaseComRecDialog::LoadFromComRec();
    smoothAngle = shape->smoothAngle;
    workingDivisions = shape->workingLevel;
    finalDivisions = shape->renderLevel;
    subdivide = shape->subdivide != 0;
    // Parameters past the tenth get no row, so the dialog neither shows nor changes them.
    parameterCount = std::min(shape->GetParameterCount(), int32_t(kMaxRows));
    for (int i = 0; i < parameterCount; i++) {
        const Parameter* p = shape->GetParameter(i);
        Row& r = rows[i];
        // Only the pointer is kept, so the parameter's name must stay alive and unchanged while
        // the row is in use.
        r.name = p->name.c_str();
        // Whatever is not PARAMETER_INT is handled as a float; the later casts follow this flag.
        r.isFloat = p->kind != PARAMETER_INT;
        r.intValue = r.isFloat ? 0 : static_cast<const IntParameter*>(p)->value;
        r.floatValue = r.isFloat ? static_cast<const FloatParameter*>(p)->value : 0.0f;
    }
}

void ParametericPlugInDialog::Initialize()
{
    BaseComRecDialog::Initialize();
    savedSmoothAngle = smoothAngle;
    savedWorkingDivisions = workingDivisions;
    savedFinalDivisions = finalDivisions;
    savedSubdivide = subdivide;
    // The spare rows are copied too; they hold their defaults and do no harm.
    for (Row& r : rows) {
        r.savedFloat = r.floatValue;
        r.savedInt = r.intValue;
    }
}

void ParametericPlugInDialog::RestoreState()
{
    BaseComRecDialog::RestoreState();
    smoothAngle = savedSmoothAngle;
    workingDivisions = savedWorkingDivisions;
    finalDivisions = savedFinalDivisions;
    subdivide = savedSubdivide;
    for (Row& r : rows) {
        r.floatValue = r.savedFloat;
        r.intValue = r.savedInt;
    }
}

void ParametericPlugInDialog::FillControls()
{
    BaseComRecDialog::FillControls();
    SetFloatText(kSmooth, 2, 0, smoothAngle);
    SetIntText(kWorking, workingDivisions);
    SetIntText(kFinal, finalDivisions);
    SetCheck(kSubdivide, subdivide);
    EnableControl(kWorking, subdivide);
    EnableControl(kFinal, subdivide);
    SetControlText(kTitle, shape->plugInName.c_str());
    for (int i = 0; i < kMaxRows; i++) {
        // Spare rows are blanked and disabled, so no text from the dialog's template remains in
        // them.
        if (i >= parameterCount) {
            SetControlText(kFirstLabel + i, "");
            SetControlText(kFirstValue + i, "");
            EnableControl(kFirstValue + i, false);
            continue;
        }
        const Row& r = rows[i];
        // Values between -1 and 1 show three decimals, others five significant digits: 0.12345
        // gives 0.123 and 12.34567 gives 12.346.
        char text[64];
        if (!r.isFloat) std::snprintf(text, sizeof text, "%d", r.intValue);
        else if (r.floatValue > -1.0f && r.floatValue < 1.0f) std::snprintf(text, sizeof text, "%.3f", r.floatValue);
        else std::snprintf(text, sizeof text, "%.5g", r.floatValue);
        SetControlText(kFirstLabel + i, r.name);
        SetControlText(kFirstValue + i, text);
        EnableControl(kFirstValue + i, true);
    }
    // A mesh of several materials keeps them: the combo box only shows that.
    const bool single = MeshMaterialCount() < 2;
    EnableControl(1054, single);
    EnableControl(1088, single);
    SetCheck(kUpdate, liveUpdate);
}

bool ParametericPlugInDialog::ReadParameter(int i, bool* changed)
{
    const Parameter* p = shape->GetParameter(i);
    Row& r = rows[i];
    // A row whose parameter is gone counts as read, so it does not block OK.
    if (!p) return true;
    if (!r.isFloat) {
        int32_t v = 0;
        if (ReadInteger(kFirstValue + i, &v) != 0) return false;
        // The row takes the clamped value: 150 typed against a maximum of 100 stores 100. The
        // edit's text is not rewritten here.
        v = ClampInt(p, v);
        *changed = v != r.intValue;
        r.intValue = v;
    } else {
        double v = 0;
        if (ReadShownDouble(kFirstValue + i, 3, r.floatValue, &v) != 0) return false;
        // The limits are applied in double before narrowing, so a huge number typed ends at the
        // maximum instead of overflowing the float.
        const float f = ClampFloat(p, v);
        *changed = f != r.floatValue;
        r.floatValue = f;
    }
    return true;
}

bool ParametericPlugInDialog::ReadControls(bool quiet)
{
    const bool base = BaseComRecDialog::ReadControls(quiet);
    // Taken before the base's failure is acted on, so live updating follows the box even when the
    // form is refused.
    liveUpdate = IsChecked(kUpdate);
    if (!base) return false;
    double angle = 0;
    if (ReadShownDouble(kSmooth, 2, smoothAngle, &angle) != 0) {
        FocusControl(kSmooth);
        ShowMessage("Smooth angle: malformed number");
        return false;
    }
    if (angle < 0 || angle > 180) {
        ShowMessage("Smooth angle: must be between 0 and 180");
        FocusControl(kSmooth);
        return false;
    }
    smoothAngle = static_cast<float>(angle);
    subdivide = IsChecked(kSubdivide);
    // With subdivision off the two edits are disabled, so they are not read and the held divisions
    // stay.
    if (subdivide) {
        // Only a negative answer counts as malformed and refuses the form.
        if (ReadIntegerInRange(kWorking, &workingDivisions, 0, ParametericPlugInCom::kMaxLevel) < 0) {
            ShowMessage("Working divisions: malformed number");
            FocusControl(kWorking);
            return false;
        }
        if (ReadIntegerInRange(kFinal, &finalDivisions, 0, ParametericPlugInCom::kMaxLevel) < 0) {
            ShowMessage("Final divisions: malformed number");
            FocusControl(kFinal);
            return false;
        }
    }
    // Every row is read, so that each unreadable one is named.
    bool ok = true;
    for (int i = 0; i < parameterCount; i++) {
        bool changed = false;
        if (!ReadParameter(i, &changed)) {
            FocusControl(kFirstValue + i);
            ShowMessage2("Bad value:", rows[i].name);
            ok = false;
        }
    }
    return ok;
}

void ParametericPlugInDialog::ApplyToComRec()
{
    BaseComRecDialog::ApplyToComRec();
    // A NaN would pass the range test in ReadControls, where both comparisons are false;
    // ClampAngle makes it 0 before the shape sees it.
    shape->SetSmoothAngle(ClampAngle(smoothAngle));
    shape->subdivide = subdivide ? 1 : 0;
    shape->SetWorkingLevel(workingDivisions);
    shape->SetRenderLevel(finalDivisions);
    // Rows hold values already clamped by ReadParameter, or the shape's own values if nothing was
    // typed.
    for (int i = 0; i < parameterCount; i++) {
        Parameter* p = shape->GetParameter(i);
        if (!p) continue;
        if (!rows[i].isFloat) static_cast<IntParameter*>(p)->SetValue(rows[i].intValue);
        else static_cast<FloatParameter*>(p)->SetValue(rows[i].floatValue);
    }
    shape->rebuild = 1;
}

int32_t ParametericPlugInDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    if (IsCommand(event, kUpdate)) {
        // Ticking the box asks for a redraw at once, and clearing it drops one still pending.
        liveUpdate = redrawPending = IsChecked(kUpdate);
        RedrawStep();
        return 1;
    }
    if (IsCommand(event, kSubdivide)) {
        subdivide = IsChecked(kSubdivide);
        shape->subdivide = subdivide ? 1 : 0;
        EnableControl(kWorking, subdivide);
        EnableControl(kFinal, subdivide);
        // With 0 working divisions the flag is stored and the edits are enabled or disabled, but
        // no rebuild is asked for.
        if (workingDivisions == 0) return 1;
        shape->rebuild = 1;
        redrawPending = true;
        RedrawStep();
        return 0;
    }
    if (event->kind == WE_CONTROL_BLUR) {
        const int id = event->code;
        if (id == kSmooth) {
            double d = 0;
            if (ReadShownDouble(kSmooth, 2, smoothAngle, &d) != 0) return 1;
            // The typed number is narrowed to float before the comparison, since a double such as
            // 0.1 never equals its float copy.
            if (std::isnan(d) || static_cast<float>(d) != smoothAngle) {
                // Leaving the edit pulls an angle of 200 down to 180 quietly, whereas ReadControls
                // refuses it with a message.
                smoothAngle = ClampAngle(d);
                shape->SetSmoothAngle(smoothAngle);
            }
            shape->rebuild = 1;
            redrawPending = true;
            RedrawStep();
            return 0;
        }
        // Only rows in use are handled here. Their value is written back and the shape rebuilt
        // even when the number is the same.
        if (id >= kFirstValue && id < kFirstValue + parameterCount) {
            const int i = id - kFirstValue;
            bool changed = false;
            if (!ReadParameter(i, &changed)) return 1;
            if (Parameter* p = shape->GetParameter(i)) {
                if (!rows[i].isFloat) static_cast<IntParameter*>(p)->SetValue(rows[i].intValue);
                else static_cast<FloatParameter*>(p)->SetValue(rows[i].floatValue);
            }
            shape->rebuild = 1;
            redrawPending = true;
            RedrawStep();
            return 0;
        }
        if (id == kWorking) {
            // ReadIntegerInRange overwrites workingDivisions, so the old value is kept to tell
            // whether anything changed. The final divisions have no such branch and reach the
            // shape through ApplyToComRec.
            const int32_t before = workingDivisions;
            if (ReadIntegerInRange(kWorking, &workingDivisions, 0, ParametericPlugInCom::kMaxLevel) < 0 ||
                workingDivisions == before)
                return 1;
            shape->SetWorkingLevel(workingDivisions);
            shape->rebuild = 1;
            redrawPending = true;
            RedrawStep();
            return 0;
        }
    }
    return BaseComRecDialog::HandleEvent(event);
}

int RunParametericPlugInDialog(ParametericPlugInCom* shape)
{
    // The check comes first because loading the dialog reads through the pointer.
    if (!shape) return DIALOG_FAILED;
    ParametericPlugInDialog dialog(shape);
    return RunComRecDialog(dialog);
}
