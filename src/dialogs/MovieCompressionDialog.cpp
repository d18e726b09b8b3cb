/*
 * Asks how a movie file is compressed, working on a copy of the caller's choice. Choose runs the
 * dialog over the foreground window, HandleFormEvent is given Fill and Read to move the copy to
 * and from the controls, and the copy goes back to the caller only after kOK. The object installed
 * is a static one, so the registered pointer stays valid while the program runs.
 */
#include "dialogs/MovieCompressionDialog.h"

#include "app/DialogRunner.h"
#include "foundation/Messages.h"
#include "platform/Window.h"

EditMovieCompressionDialog::EditMovieCompressionDialog(const std::string& file, const AVICompression& start)
    : BaseDialog("EditMovieCompression"), fileName(file), choice(start)
{
    SetPositionGroup(theDialogPositions.general);
}

void EditMovieCompressionDialog::Fill() const
{
    SetControlText(kFile, fileName.c_str());
    const bool jpeg = choice.codec == AVICodec::MotionJpeg;
    SetCheck(kUncompressed, !jpeg);
    SetCheck(kMotionJpeg, jpeg);
    SetIntText(kQuality, choice.quality);
    EnableControl(kQuality, jpeg);
}

bool EditMovieCompressionDialog::Read()
{
    const bool jpeg = IsChecked(kMotionJpeg);
    // Starts from the held quality, so an uncompressed choice neither checks the field nor loses
    // the number: with 75 held and unreadable text in the field, 75 stays.
    int32_t quality = choice.quality;
    if (jpeg) {
        if (ReadInteger(kQuality, &quality) != 0 || quality < AVICompression::kMinQuality ||
            quality > AVICompression::kMaxQuality) {
            ShowMessagef("The quality is a whole number from %d to %d.", AVICompression::kMinQuality,
                         AVICompression::kMaxQuality);
            FocusControl(kQuality);
            return false;
        }
    }
    // Both members are set only after the check, so a refused quality leaves the earlier choice
    // whole.
    choice.codec = jpeg ? AVICodec::MotionJpeg : AVICodec::Uncompressed;
    choice.quality = quality;
    return true;
}

int32_t EditMovieCompressionDialog::HandleEvent(WinEvent* event)
{
    if (event && (IsCommand(event, kUncompressed) || IsCommand(event, kMotionJpeg))) {
        // Switching the format only enables or disables the quality field; choice itself waits for
        // Read.
        EnableControl(kQuality, IsChecked(kMotionJpeg));
        return 1;
    }
    return HandleFormEvent(event, [this] { Fill(); }, [this] { return Read(); });
}

namespace {

class MovieCompressionDialogs : public MovieCompressionDialog {
public:
    bool Choose(const std::string& fileName, AVICompression* choice) override
    {
        if (!choice) return false;
        EditMovieCompressionDialog dialog(fileName, *choice);
        if (RunDialog(&dialog, plat::GetForegroundWindow()) != BaseDialog::kOK) return false;
        *choice = dialog.choice;
        return true;
    }
};

MovieCompressionDialogs theMovieCompressionDialogs;

} // namespace

void InstallMovieCompressionDialog() { theMovieCompressionDialog.Install(&theMovieCompressionDialogs); }
