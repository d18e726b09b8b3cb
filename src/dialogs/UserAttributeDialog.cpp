/*
 * Edits the attributes of one tree through a single held value: a type and one variable per kind
 * of value. LoadAttribute copies the current attribute into it, Refresh shows it in the fields,
 * ReadValue takes the fields back and StoreValue writes it to the attribute. Before the dialog
 * moves to another attribute or ends with OK, ReadValue must succeed and StoreValue must run while
 * current still points at the attribute that was shown. A refused field therefore keeps the user
 * where they are.
 */
#include "dialogs/UserAttributeDialog.h"

#include "app/AppState.h"
#include "app/DialogRunner.h"
#include "app/FrameWindow.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/NameDialogs.h"
#include "foundation/CommandIds.h"
#include "foundation/Messages.h"
#include "foundation/OSLayer.h"
#include "foundation/Strings.h"


namespace {

// The type buttons in the order of the attribute types they stand for.
struct TypeButton {
    int id;
    AttributeType type;
};
// Refresh, ReadValue and HandleEvent all walk this table, so a type added here also needs its case
// in their switches and in LoadAttribute and StoreValue.
constexpr TypeButton kTypeButtons[] = {{1062, ATTR_FLOAT},      {1063, ATTR_POINT3}, {1064, ATTR_INT},
                                       {1065, ATTR_QUATERNION}, {1066, ATTR_STRING}, {1067, ATTR_BOOL}};

// The main frame's command that has the current editor mark its document
// as modified.
void AnnounceAttributeChange()
{
    if (OS() && OS()->utils && theFrame) OS()->utils->SendCommandTo(theFrame, CMD_DOCUMENT_CHANGED, 0);
}

} // namespace

// A null kind or owner becomes an empty string, because a std::string must not be built from a
// null pointer.
EditUserAttributeDialog::EditUserAttributeDialog(AttributeTree* tree, const char* kind, const char* owner)
    : BaseDialog("EDITUSERATTRIBUTE"), tree(tree), kind(kind ? kind : ""), owner(owner ? owner : "")
{
    SetPositionGroup(theDialogPositions.general);
}

void EditUserAttributeDialog::ClearValue()
{
    heldType = ATTR_NONE;
    heldString.clear();
    heldOrientation = Quaternion{0, 0, 0, 1};
    heldPoint = Point3{0, 0, 0};
    heldFloat = 0.0f;
    heldInteger = 0;
}

void EditUserAttributeDialog::LoadAttribute(const Attribute* attribute)
{
    // Clearing first means that a null attribute or an unknown type leaves heldType at ATTR_NONE,
    // since the type is only taken over after the switch.
    ClearValue();
    if (!attribute) return;
    switch (attribute->type) {
    // Bool and int share heldInteger; heldType tells which of the two it is.
    case ATTR_BOOL: heldInteger = attribute->boolValue; break;
    case ATTR_INT: heldInteger = attribute->intValue; break;
    case ATTR_FLOAT: heldFloat = attribute->floatValue; break;
    case ATTR_POINT3: heldPoint = attribute->point3Value; break;
    case ATTR_QUATERNION: heldOrientation = attribute->GetQuaternion(); break;
    case ATTR_STRING: heldString = attribute->GetString(); break;
    default: return;
    }
    heldType = attribute->type;
}

// The setter follows heldType and not the type the attribute had, so this is where a type picked
// with the buttons reaches the attribute. With ATTR_NONE the attribute is left as it is.
void EditUserAttributeDialog::StoreValue(Attribute* attribute) const
{
    if (!attribute) return;
    switch (heldType) {
    case ATTR_BOOL: attribute->SetBool(heldInteger); break;
    case ATTR_INT: attribute->SetInt(heldInteger); break;
    case ATTR_FLOAT: attribute->SetFloat(heldFloat); break;
    case ATTR_POINT3: attribute->SetPoint3(heldPoint); break;
    case ATTR_QUATERNION: attribute->SetQuaternion(heldOrientation); break;
    case ATTR_STRING: attribute->SetString(heldString.c_str()); break;
    default: break;
    }
}

Attribute* EditUserAttributeDialog::SelectFirstAttribute()
{
    ResetComboBox(1054);
    for (Attribute* a = tree ? tree->First() : nullptr; a; a = static_cast<Attribute*>(a->next))
        AddComboString(1054, a->GetName());
    // The list is sorted: row 0 holds the alphabetically first name.
    SetComboSelection(1054, 0);
    std::string text = "Oops!";
    GetComboItemText(1054, 0, &text);
    // With no tree, or no attribute of that name, current becomes null and LoadAttribute clears
    // the held value, which Refresh then shows as disabled controls.
    current = tree ? tree->FindAttribute(text.c_str()) : nullptr;
    LoadAttribute(current);
    return current;
}

void EditUserAttributeDialog::Refresh() const
{
    // All four fields are disabled first; those the type needs are enabled again further down.
    for (int id = 1000; id <= 1003; id++) EnableControl(id, false);
    if (!current) {
        for (const TypeButton& b : kTypeButtons) EnableControl(b.id, false);
        return;
    }
    for (const TypeButton& b : kTypeButtons) EnableControl(b.id, true);
    if (heldType != ATTR_NONE)
        for (const TypeButton& b : kTypeButtons) SetCheck(b.id, b.type == heldType);
    // For example, a float uses 1, so 1000 is enabled while 1001 and 1002 are emptied; a point
    // uses 3 and empties none; a string uses 0 and empties all three.
    int used = 0;  // fields 1000.. that the type shows
    switch (heldType) {
    case ATTR_BOOL:
    case ATTR_INT:
        // A bool is shown as 0 or 1, whatever nonzero number is held.
        SetIntText(1000, heldType == ATTR_BOOL ? (heldInteger != 0) : heldInteger);
        used = 1;
        break;
    case ATTR_FLOAT:
        SetFloatText(1000, 3, 0, heldFloat);
        used = 1;
        break;
    case ATTR_POINT3:
        SetFloatText(1000, 3, 0, heldPoint.x);
        SetFloatText(1001, 3, 0, heldPoint.y);
        SetFloatText(1002, 3, 0, heldPoint.z);
        used = 3;
        break;
    case ATTR_QUATERNION: {
        float ax = 0, ay = 0, az = 0;
        heldOrientation.ToAnglesZXY(ax, ay, az);
        // Adding 0.0f turns a negative zero into a plain zero, so no "-0" is shown.
        SetFloatText(1000, 0, 0, ax + 0.0f);
        SetFloatText(1001, 0, 0, ay + 0.0f);
        SetFloatText(1002, 0, 0, az + 0.0f);
        used = 3;
        break;
    }
    default: break;
    }
    for (int id = 1000; id < 1000 + used; id++) EnableControl(id, true);
    for (int id = 1000 + used; id <= 1002; id++) SetControlText(id, "");
    if (heldType == ATTR_STRING) {
        SetControlText(1003, heldString.c_str());
        EnableControl(1003, true);
    } else {
        SetControlText(1003, "");
    }
}

bool EditUserAttributeDialog::ReadValue()
{
    AttributeType type = ATTR_NONE;
    // The first checked button in table order decides the type.
    for (const TypeButton& b : kTypeButtons)
        if (type == ATTR_NONE && IsChecked(b.id)) type = b.type;
    // It returns false so that a case can show the message, move the focus and leave in one
    // statement. heldType is set only at the end, so a refusal leaves the held value as it was.
    auto refuse = [this](const char* message, int control) {
        ShowMessage(message);
        FocusControl(control);
        return false;
    };
    // Three fields: an empty one counts as 0, all three empty are refused.
    auto readThree = [this](float out[3]) {
        int empty = 0;
        for (int i = 0; i < 3; i++) {
            double value = 0.0;
            // Result 1 is taken as an empty field and 0 as a number read; anything else ends the
            // loop with the id of the field at fault.
            const int result = ReadDouble(1000 + i, &value);
            if (result == 1) empty++;
            else if (result != 0) return 1000 + i;
            out[i] = static_cast<float>(result == 1 ? 0.0 : value);
        }
        // The result is the control to focus, or 0 when the values can be used. Fields "", "2", ""
        // give 0, 2, 0 and return 0; three empty ones return 1000.
        return empty == 3 ? 1000 : 0;
    };
    switch (type) {
    case ATTR_FLOAT: {
        double value = 0.0;
        // Unlike the three-field types, a single number may not be empty: each nonzero result is
        // refused.
        if (ReadDouble(1000, &value) != 0) return refuse("Error in floating point number", 1000);
        heldFloat = static_cast<float>(value);
        break;
    }
    case ATTR_POINT3:
    case ATTR_QUATERNION: {
        float v[3] = {0, 0, 0};
        if (const int bad = readThree(v)) return refuse("Error in floating point number", bad);
        if (type == ATTR_POINT3) {
            heldPoint = Point3{v[0], v[1], v[2]};
        } else {
            Quaternion q;
            // Refresh filled these fields with ToAnglesZXY, so they must be turned back in the
            // same axis order.
            q.FromAnglesZXY(v[0], v[1], v[2]);
            // Kept with w not below 0: the same turn either way.
            if (q.w < 0) q = Quaternion{-q.x, -q.y, -q.z, -q.w};
            heldOrientation = q;
        }
        break;
    }
    case ATTR_INT:
    case ATTR_BOOL: {
        int32_t value = 0;
        if (ReadInteger(1000, &value) != 0) return refuse("Error in integer", 1000);
        // Any nonzero entry counts as true: 7 is held as 1.
        heldInteger = type == ATTR_BOOL ? (value != 0) : value;
        break;
    }
    case ATTR_STRING:
        heldString = GetControlText(1003);
        break;
    default:
        ClearValue();
        return false;
    }
    heldType = type;
    return true;
}

// The shown value is stored before the name is asked for, so it is kept even if the name prompt is
// cancelled or the name is refused.
void EditUserAttributeDialog::NewAttribute()
{
    if (current) {
        if (!ReadValue()) return;
        StoreValue(current);
    }
    std::string typed;
    if (RunNameDialog("Attribute Name?", typed, true) != DIALOG_OK) return;
    const std::string name = typed;
    if (name.empty() || !tree) return;
    if (tree->FindAttribute(name.c_str())) {
        ShowMessage2("A Attribute with this name is already defined", name.c_str());
        return;
    }
    auto* made = new Attribute(name.c_str());
    // A new attribute starts as a float of 0, so that LoadAttribute finds a type and Refresh has a
    // button to check.
    made->SetFloat(0.0f);
    if (!tree->Add(made)) {
        // The tree did not take the attribute, so it still belongs to this method and must be
        // freed here.
        delete made;
        return;
    }
    AnnounceAttributeChange();
    // The list is sorted, so the new row can be anywhere; AddComboString's result is used to
    // select it.
    SetComboSelection(1054, AddComboString(1054, name.c_str()));
    current = made;
    LoadAttribute(current);
    Refresh();
}

void EditUserAttributeDialog::DeleteAttribute()
{
    if (!current || !tree) return;
    const std::string quoted = std::string("\"") + current->GetName() + "\"";
    if (AskOKCancel2("Are you sure that you want to delete:", quoted.c_str()) != 1) return;
    tree->Delete(current->GetName());
    // The pointer must not outlive the entry: the next ReadValue and StoreValue would otherwise
    // work on a deleted attribute.
    current = nullptr;
    AnnounceAttributeChange();
    SelectFirstAttribute();
    Refresh();
}

int32_t EditUserAttributeDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    switch (event->kind) {
    case WE_INIT_DIALOG: {
        SetControlText(1079, (kind + " " + owner + " Attributes").c_str());
        SelectFirstAttribute();
        FocusControl(1054);
        Refresh();
        return 0;
    }
    case WE_PAINT:
        return 0;
    case WE_SELECTION_CHANGED: {
        if (event->code != 1054) break;
        std::string text;
        GetComboItemText(1054, GetComboSelection(1054), &text);
        Attribute* found = tree ? tree->FindAttribute(text.c_str()) : nullptr;
        // ReadValue is skipped when nothing is being edited, and StoreValue then does nothing for
        // null. The value must be stored before current changes, or it would land in the newly
        // chosen attribute.
        if (found && (!current || ReadValue())) {
            StoreValue(current);
            current = found;
            LoadAttribute(current);
            Refresh();
        } else if (current) {
            // The attribute being edited stays shown.
            SetComboSelection(1054, FindComboString(1054, current->GetName()));
        }
        return 0;
    }
    case WE_COMMAND:
        for (const TypeButton& b : kTypeButtons)
            if (event->code == b.id) {
                // The value is not converted: Refresh shows what is held for the new type. After
                // loading a float of 2.5, picking int shows 0, because LoadAttribute cleared
                // heldInteger. The attribute itself changes only at the next StoreValue.
                heldType = b.type;
                Refresh();
                return 0;
            }
        switch (event->code) {
        case 1088: NewAttribute(); return 0;
        case 1089: DeleteAttribute(); return 0;
        case kOK:
            if (current) {
                // A refused value leaves the dialog open, with the focus on the field where
                // ReadValue put it.
                if (!ReadValue()) return 1;
                StoreValue(current);
            }
            AnnounceAttributeChange();
            EndModalDialog(this, kOK);
            return 1;
        case kCancel: EndModalDialog(this, kCancel); return 1;
        // The fields go back to the held value, not to the attribute, so a type picked since
        // loading stays.
        case kReset: Refresh(); return 1;
        default: break;
        }
        break;
    default:
        break;
    }
    return DefaultDialogEvent(event);
}

int RunEditUserAttributeDialog(AttributeTree* attributes, const char* kind, const char* owner)
{
    EditUserAttributeDialog dialog(attributes, kind, owner);
    return LaunchDialog(dialog) == DIALOG_OK ? DIALOG_OK : DIALOG_CANCEL;
}
