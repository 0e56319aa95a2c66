// The table of message pairs. Portable: window code reaches it only through messages.h.
#include "base/messages.h"

#include <cstdarg>
#include <cstdio>

#include "tags/text_convert.h"

namespace {

// Room for a formatted text of the table: a number and a unit, a picture's line.
const size_t kFormattedSize = 256;

// The id travels with its texts so that the compiler, not a reader, keeps the table in the
// order of the enum: a pair inserted in one place only fails the build.
struct MessageEntry {
    MessageId id;
    LangPair pair;
};

constexpr MessageEntry kMessages[] = {
    {kMsgTabId3v1, {"ID3v1 Tag", "ID3v1 Тэг"}},
    {kMsgTabId3v2, {"ID3v2 Tag", "ID3v2 Тэг"}},
    {kMsgTabMakeTags, {"Make Tags", "Создание тэгов"}},
    {kMsgTabCopyTags, {"Copy Tags", "Копирование тэгов"}},
    {kMsgTabRenameFiles, {"Rename Files", "Переименование файлов"}},
    {kMsgTabMpegInfo, {"MPEG Info", "MPEG Инфо"}},
    {kMsgColumnFile, {"File", "Файл"}},
    {kMsgRenameFailed,
     {"Failed to rename file.\r\n"
      "From: \"%s\"\r\n"
      "To: \"%s\"",
      "Не удается переименовать файл.\r\n"
      "Из: \"%s\"\r\n"
      "В: \"%s\""}},
    {kMsgTipAddFavourite, {"Add to Favourites", "Добавить в Избранное"}},
    {kMsgTipDeleteFavourite, {"Delete from Favourites", "Удалить из Избранного"}},
    {kMsgTipFavourites, {"Favourites", "Избранное"}},
    {kMsgTipSubfolders, {"Look in subfolders", "Просмотреть вложенные папки"}},
    {kMsgTipPlay, {"Play", "Воспроизведение"}},
    {kMsgTipPause, {"Pause", "Пауза"}},
    {kMsgTipStop, {"Stop", "Стоп"}},
    {kMsgTipRemoveSpaces,
     {"Change value of the fields, where you need to remove spaces from the end.",
      "Измените значение тех полей, в которых требуется удалить с конца пробелы."}},
    {kMsgWritingId3v1, {"Writing ID3v1 Tags...", "Записб ID3v1 Тэгов..."}},
    {kMsgWritingId3v2, {"Writing ID3v2 Tags...", "Запись ID3v2 Тэгов..."}},
    {kMsgMakingTags, {"Making tags...", "Создание тэгов..."}},
    {kMsgRenamingFiles, {"Renaming files...", "Переименование файлов..."}},
    {kMsgCopyingTags, {"Coping tags...", "Копирование тэгов..."}},
    {kMsgUpdating, {"Updating...", "Обновление..."}},
    {kMsgSorting, {"Sorting...", "Сортировка..."}},
    {kMsgRunCancelled, {"Cancelled", "Отменено"}},
    {kMsgReadOnlyPrompt,
     {"Error writing to file:\r\n"
      "\"%s\"\r\n"
      "File available only for reading.\r\n"
      "\r\n"
      "Yes - Clear Read Only flag and write file.\r\n"
      "No - Skip file.",
      "Ошибка записи в файл:\r\n"
      "\"%s\"\r\n"
      "Файл доступен только для чтения.\r\n"
      "\r\n"
      "Да - Снять аттрибут Только Чтение и произвести запись.\r\n"
      "Нет - пропустить файл."}},
    {kMsgWriteErrorPrompt,
     {"Error writing to file:\r\n"
      "\"%s\"\r\n"
      "\r\n"
      "Continue anyway?",
      "Ошибка записи в файл:\r\n"
      "\"%s\"\r\n"
      "\r\n"
      "Продолжить?"}},
    // The write-error prompt with the system's reason for the failure on the line after the
    // name, where the read-only prompt names its cause.
    {kMsgWriteErrorReasonPrompt,
     {"Error writing to file:\r\n"
      "\"%s\"\r\n"
      "%s\r\n"
      "\r\n"
      "Continue anyway?",
      "Ошибка записи в файл:\r\n"
      "\"%s\"\r\n"
      "%s\r\n"
      "\r\n"
      "Продолжить?"}},
    // A tag read only in part (memory ran out, a read failed) is never written back over the
    // frames that were not read.
    {kMsgTagNotReadWhole,
     {"The tag could not be read whole.", "Тэг не удалось прочитать целиком."}},
    // A swap the system left half way whose original could not be moved back: both files
    // stay, and the user learns where the song is.
    {kMsgOriginalLeftAside,
     {"Saving stopped half way; the original file is kept as\r\n\"%s\"",
      "Запись прервалась на полпути; исходный файл сохранён как\r\n\"%s\""}},
    // A leftover of a cut-short save whose original is missing may be all there is of a song:
    // it is kept, and the user learns where.
    {kMsgLeftoversKept,
     {"A save that was cut short left these files, and the files they belong to are missing. "
      "Each may be the only copy of a song; they are kept as they are:%s",
      "Прерванная запись оставила эти файлы, а файлов, к которым они относятся, нет. "
      "В каждом может быть единственная копия песни; они оставлены как есть:%s"}},
    {kMsgInfoBytes, {"%ld bytes", "%ld байт"}},
    {kMsgInfoSeconds, {"%ld seconds", "%ld секунд"}},
    {kMsgInfoKbitFrames, {"%d kbit %d frames", "%d кбит %d кадров"}},
    {kMsgInfoHertz, {"%d Hz", "%d Гц"}},
    {kMsgYes, {"Yes", "Да"}},
    {kMsgNo, {"No", "Нет"}},
    {kMsgUnknown, {"Unknown", "Неизвестно"}},
    {kMsgPlayMissing, {"The file is missing", "Файл не найден"}},
    {kMsgPlayNotMpeg, {"Not an MPEG audio file", "Это не файл MPEG-аудио"}},
    {kMsgPlayNoDecoder,
     {"No decoder for this MPEG layer on this system", "В системе нет декодера для этого слоя MPEG"}},
    {kMsgPlayNoSoundDevice, {"No sound device", "Нет звукового устройства"}},
    {kMsgPlayFailed, {"Playback could not start", "Не удалось начать воспроизведение"}},
    {kMsgTitleTrack, {"Track #", "Запись #"}},
    {kMsgTitleArtist, {"Artist", "Исполнитель"}},
    {kMsgTitleTitle, {"Title", "Название"}},
    {kMsgTitleAlbum, {"Album", "Альбом"}},
    {kMsgTitleYear, {"Year", "Год"}},
    {kMsgTitleComment, {"Comment", "Комментарий"}},
    {kMsgTitleGenre, {"Genre", "Жанр"}},
    {kMsgTitleComposer, {"Composer", "Композитор"}},
    {kMsgTitleOrigArtist, {"Orig.Artist", "Перв.Исполнитель"}},
    {kMsgTitleCopyright, {"Copyright", "Copyright"}},
    {kMsgTitleUrl, {"URL", "Ссылка"}},
    {kMsgTitleEncodedBy, {"Encoded by", "Кодировал"}},
    {kMsgTitleSize, {"Size", "Размер"}},
    {kMsgTitleLength, {"Length", "Длительность"}},
    {kMsgTitleSubfolder, {"Subfolder", "Подкаталог"}},
    {kMsgTitleCover, {"Cover", "Обложка"}},
    {kMsgCellKilobytes, {"%d KB", "%d КБ"}},
    {kMsgCellSeconds, {"%d s", "%d с"}},
    {kMsgColumnsHelp,
     {"i - File Size, h - Length (s), H - Length (mm:ss),\r\n"
      "f - Subfolder, P - Cover.\r\n"
      "\r\n"
      "ID3v1 Tag:\r\n"
      "0 - Track, 1 - Artist, 2 - Title, 3 - Album, 4 - Year,\r\n"
      "5 - Comment, 6 - Genre.\r\n"
      "\r\n"
      "ID3v2 Tag:\r\n"
      "r - Track, a - Artist, t - Title, m - Album, y - Year,\r\n"
      "c - Comment, g - Genre,\r\n"
      "s - Composer, o - Orig.Artist, p - Copyright,\r\n"
      "u - URL, e - Encoded by.\r\n"
      "\r\n"
      "ID3v2 Tag & ID3v1 Tag:\r\n"
      "R - Track, A - Artist, T - Title, M - Album, Y - Year,\r\n"
      "C - Comment, G - Genre.\r\n"
      "\r\n"
      "Example:\r\n"
      "Columns=Artist,Title.\r\n"
      "Mask=\"AT\".",
      "i - Размер файла, h - Длительность (с), H - Длительность (мм:сс),\r\n"
      "f - Подкаталог, P - Обложка.\r\n"
      "\r\n"
      "ID3v1 Тэг:\r\n"
      "0 - Запись, 1 - Исполнитель, 2 - Название, 3 - Альбом, 4 - Год,\r\n"
      "5 - Комментарий, 6 - Жанр.\r\n"
      "\r\n"
      "ID3v2 Тэг:\r\n"
      "r - Запись, a - Исполнитель, t - Название, m - Альбом, y - Год,\r\n"
      "c - Комментарий, g - Жанр,\r\n"
      "s - Композитор, o - Перв.Исполнитель, p - Copyright,\r\n"
      "u - Ссылка, e - Кодировал.\r\n"
      "\r\n"
      "ID3v2 Тэг & ID3v1 Тэг:\r\n"
      "R - Запись, A - Исполнитель, T - Название, M - Альбом, Y - Год,\r\n"
      "C - Комментарий, G - Жанр.\r\n"
      "\r\n"
      "Пример:\r\n"
      "Колонки=Исполнитель,Название.\r\n"
      "Маска=\"AT\"."}},
    {kMsgMaskMismatchPrompt,
     {"The file name doesn't match the specified mask.\r\n"
      "\r\n"
      "File: \"%s\"\r\n"
      "Mask: \"%s\"\r\n"
      "\r\n"
      "Yes - save information.\r\n"
      "No - skip this file.\r\n"
      "Cancel - stop making tags.",
      "Имя файла не удовлетворяет заданной маске.\r\n"
      "\r\n"
      "Файл: \"%s\"\r\n"
      "Маска: \"%s\"\r\n"
      "\r\n"
      "Да - сохранить информацию.\r\n"
      "Нет - пропустить данный файл.\r\n"
      "Отмена - закончить создание тэгов."}},
    {kMsgMakeTagsHelp,
     {">N - Non usage\r\n"
      "\r\n"
      "ID3v1 Tag:\r\n"
      ">0 - Track, >1 - Artist, >2 - Title, >3 - Album, >4 - Year,\r\n"
      ">5 - Comment, >6 - Genre.\r\n"
      "\r\n"
      "ID3v2 Tag:\r\n"
      ">r - Track, >a - Artist, >t - Title, >m - Album, >y - Year,\r\n"
      ">c - Comment, >g - Genre,\r\n"
      ">s - Composer, >o - Orig.Artist, >p - Copyright,\r\n"
      ">u - URL, >e - Encoded by.\r\n"
      "\r\n"
      "ID3v1 Tag & ID3v2 Tag:\r\n"
      ">R - Track, >A - Artist, >T - Title, >M - Album, >Y - Year,\r\n"
      ">C - Comment, >G - Genre.\r\n"
      "\r\n"
      "Example:\r\n"
      "File=\"01. Artist - Title (other info).mp3\".\r\n"
      "Mask=\">R. >A - >T (>N)\".",
      ">N - Не использовать\r\n"
      "\r\n"
      "ID3v1 Тэг:\r\n"
      ">0 - Запись, >1 - Исполнитель, >2 - Название, >3 - Альбом, >4 - Год,\r\n"
      ">5 - Комментарий, >6 - Жанр.\r\n"
      "\r\n"
      "ID3v2 Тэг:\r\n"
      ">r - Запись, >a - Исполнитель, >t - Название, >m - Альбом, >y - Год,\r\n"
      ">c - Комментарий, >g - Жанр,\r\n"
      ">s - Композитор, >o - Перв.Исполнитель, >p - Copyright,\r\n"
      ">u - Ссылка, >e - Кодировал.\r\n"
      "\r\n"
      "ID3v1 Тэг & ID3v2 Тэг:\r\n"
      ">R - Запись, >A - Исполнитель, >T - Название, >M - Альбом, >Y - Год,\r\n"
      ">C - Комментарий, >G - Жанр.\r\n"
      "\r\n"
      "Пример:\r\n"
      "Файл=\"01. Исполнитель - Название (другая инфа).mp3\".\r\n"
      "Маска=\">R. >A - >T (>N)\"."}},
    {kMsgHiddenPhraseAbout,
     {"Microsoft is STEALING our programs...", "Microsoft КРАДЕТ наши программы..."}},
    {kMsgRenameFailedContinue,
     {"Failed to rename file.\r\n"
      "From: \"%s\"\r\n"
      "To: \"%s\"\r\n"
      "Continue?",
      "Не удается переименовать файл.\r\n"
      "Из: \"%s\"\r\n"
      "В: \"%s\"\r\n"
      "Продолжить?"}},
    {kMsgRenameTooLongContinue,
     {"Failed to rename file: its full path would be longer than 259 characters, the most "
      "Windows allows.\r\n"
      "From: \"%s\"\r\n"
      "To: \"%s\"\r\n"
      "Continue?",
      "Не удается переименовать файл: полный путь был бы длиннее 259 символов, больше "
      "Windows не допускает.\r\n"
      "Из: \"%s\"\r\n"
      "В: \"%s\"\r\n"
      "Продолжить?"}},
    {kMsgRenameHelp,
     {">i - File Size, >h - Length (s).\r\n"
      "\r\n"
      "ID3v1 Tag:\r\n"
      ">0 - Track, >1 - Artist, >2 - Title, >3 - Album, >4 - Year,\r\n"
      ">5 - Comment, >6 - Genre.\r\n"
      "\r\n"
      "ID3v2 Tag:\r\n"
      ">r - Track, >a - Artist, >t - Title, >m - Album, >y - Year,\r\n"
      ">c - Comment, >g - Genre,\r\n"
      ">s - Composer, >o - Orig.Artist, >p - Copyright,\r\n"
      ">u - URL, >e - Encoded by.\r\n"
      "\r\n"
      "ID3v2 Tag & ID3v1 Tag:\r\n"
      ">R - Track, >A - Artist, >T - Title, >M - Album, >Y - Year,\r\n"
      ">C - Comment, >G - Genre.\r\n"
      "\r\n"
      "Example:\r\n"
      "Mask=\">R. >A - >T\".\r\n"
      "File=\"01. Artist - Title.mp3\".",
      ">i - Размер файла, >h - Длительность (с).\r\n"
      "\r\n"
      "ID3v1 Тэг:\r\n"
      ">0 - Запись, >1 - Исполнитель, >2 - Название, >3 - Альбом, >4 - Год,\r\n"
      ">5 - Комментарий, >6 - Жанр.\r\n"
      "\r\n"
      "ID3v2 Тэг:\r\n"
      ">r - Запись, >a - Исполнитель, >t - Название, >m - Альбом, >y - Год,\r\n"
      ">c - Комментарий, >g - Жанр,\r\n"
      ">s - Композитор, >o - Перв.Исполнитель, >p - Copyright,\r\n"
      ">u - Ссылка, >e - Кодировал.\r\n"
      "\r\n"
      "ID3v2 Тэг & ID3v1 Тэг:\r\n"
      ">R - Запись, >A - Исполнитель, >T - Название, >M - Альбом, >Y - Год,\r\n"
      ">C - Комментарий, >G - Жанр.\r\n"
      "\r\n"
      "Пример:\r\n"
      "Маска=\">R. >A - >T\".\r\n"
      "Файл=\"01. Исполнитель - Название.mp3\"."}},
    {kMsgListBytes, {"%d Files - %d Bytes", "%d Файлов - %d Байт"}},
    {kMsgListKilobytes, {"%d Files - %d,%02d KB", "%d Файлов - %d,%02d КБ"}},
    {kMsgListMegabytes, {"%d Files - %d,%02d MB", "%d Файлов - %d,%02d МБ"}},
    {kMsgSelectedBytes, {"Selected: %d Files - %d Bytes", "Выделено: %d Файлов - %d Байт"}},
    {kMsgSelectedKilobytes,
     {"Selected: %d Files - %d,%02d KB", "Выделено: %d Файлов - %d,%02d КБ"}},
    {kMsgSelectedMegabytes,
     {"Selected: %d Files - %d,%02d MB", "Выделено: %d Файлов - %d,%02d МБ"}},
    {kMsgScanStopped,
     {"Scan stopped: %s of about %s files",
      "Просмотр остановлен: %s из примерно %s файлов"}},
    {kMsgTipStopScan, {"Stop the scan (Esc)", "Остановить просмотр (Esc)"}},
    {kMsgAboutText,
     {"Velmora %s\r\n"
      "Tag editor for MPEG audio files (.mp3, .mp2, .mp1)\r\n"
      "\r\n"
      "Edits ID3v1 and ID3v2 tags, makes them from file names, renames and plays files, "
      "and never damages them.\r\n"
      "\r\n"
      "Made by the Velmora developers.\r\n"
      "Thank you for trusting us with your music.",
      "Velmora %s\r\n"
      "Редактор тэгов звуковых файлов MPEG (.mp3, .mp2, .mp1)\r\n"
      "\r\n"
      "Правит тэги ID3v1 и ID3v2, создает их из имен файлов, переименовывает и проигрывает "
      "файлы, никогда их не портя.\r\n"
      "\r\n"
      "Сделано разработчиками Velmora.\r\n"
      "Спасибо, что доверили нам свою музыку."}},
    {kMsgPluginsNotWritten,
     {"Cannot write the playback libraries into \"%s\".\r\n"
      "\r\n"
      "The disk may be full, or your quota reached. Free some space there and start Velmora "
      "again.",
      "Не удается записать библиотеки воспроизведения в \"%s\".\r\n"
      "\r\n"
      "Возможно, диск заполнен или исчерпана ваша квота. Освободите на нем место и запустите "
      "Velmora снова."}},
    {kMsgChangeSaveId3v1, {"Save ID3v1 Tags", "Запись тэгов ID3v1"}},
    {kMsgChangeRemoveId3v1, {"Remove ID3v1 Tags", "Удаление тэгов ID3v1"}},
    {kMsgChangeTrimId3v1, {"Remove Spaces in ID3v1 Tags", "Удаление пробелов в тэгах ID3v1"}},
    {kMsgChangeSaveId3v2, {"Save ID3v2 Tags", "Запись тэгов ID3v2"}},
    {kMsgChangeRewriteId3v2, {"ReWrite ID3v2 Tags", "Перезапись тэгов ID3v2"}},
    {kMsgChangeRemoveId3v2, {"Remove ID3v2 Tags", "Удаление тэгов ID3v2"}},
    {kMsgChangeTrimId3v2, {"Remove Spaces in ID3v2 Tags", "Удаление пробелов в тэгах ID3v2"}},
    {kMsgChangeRenameFile, {"Rename File", "Переименование файла"}},
    {kMsgChangeRenameFolder, {"Rename Folder", "Переименование папки"}},
    {kMsgChangeFiles, {"%s (%d files)", "%s (файлов: %d)"}},
    {kMsgChangeOneFile, {"%s (1 file)", "%s (файлов: 1)"}},
    {kMsgMenuUndo, {"Undo %s\tCtrl+Z", "Отменить: %s\tCtrl+Z"}},
    {kMsgMenuRedo, {"Redo %s\tCtrl+Y", "Повторить: %s\tCtrl+Y"}},
    {kMsgMenuUndoNothing, {"Undo\tCtrl+Z", "Отменить\tCtrl+Z"}},
    {kMsgMenuRedoNothing, {"Redo\tCtrl+Y", "Повторить\tCtrl+Y"}},
    {kMsgUndoing, {"Undoing...", "Отмена изменений..."}},
    {kMsgRedoing, {"Redoing...", "Повтор изменений..."}},
    {kMsgUndoChangedSince,
     {"The file has changed since and is left as it is:\r\n"
      "\"%s\"\r\n"
      "\r\n"
      "Continue?",
      "Файл с тех пор изменился и оставлен как есть:\r\n"
      "\"%s\"\r\n"
      "\r\n"
      "Продолжить?"}},
    {kMsgUndoMissing,
     {"The file is no longer where the change left it, or its other name is taken; it is left "
      "as it is:\r\n"
      "\"%s\"\r\n"
      "\r\n"
      "Continue?",
      "Файла больше нет там, где его оставило изменение, или его другое имя занято; он оставлен "
      "как есть:\r\n"
      "\"%s\"\r\n"
      "\r\n"
      "Продолжить?"}},
    {kMsgUndoNotRecorded,
     {"How the change left this file was never recorded, so it cannot be taken back:\r\n"
      "\"%s\"\r\n"
      "\r\n"
      "Continue?",
      "Каким изменение оставило этот файл, не было записано, поэтому его нельзя отменить:\r\n"
      "\"%s\"\r\n"
      "\r\n"
      "Продолжить?"}},
    {kMsgUndoTooLarge,
     {"This change is too large for Undo to keep.\r\n"
      "\r\n"
      "Yes - Go on without Undo.\r\n"
      "No - Stop.",
      "Это изменение слишком велико, чтобы его можно было отменить.\r\n"
      "\r\n"
      "Да - Продолжить без возможности отмены.\r\n"
      "Нет - Остановиться."}},
    {kMsgUndoCannotRecord,
     {"Undo cannot keep the change to this file:\r\n"
      "\"%s\"\r\n"
      "\r\n"
      "Yes - Go on without Undo.\r\n"
      "No - Stop.",
      "Изменение этого файла не удается сохранить для отмены:\r\n"
      "\"%s\"\r\n"
      "\r\n"
      "Да - Продолжить без возможности отмены.\r\n"
      "Нет - Остановиться."}},
    {kMsgUndoJournalFailed,
     {"The undo journal could not be read or written:\r\n"
      "\"%s\"",
      "Не удается прочитать или записать журнал отмены:\r\n"
      "\"%s\""}},
    {kMsgUndoSetAside,
     {"These changes can no longer be undone: their records in the undo journal are damaged "
      "and were set aside.\r\n"
      "%s\r\n"
      "\r\n"
      "The records were kept in:\r\n"
      "\"%s\"",
      "Эти изменения больше нельзя отменить: их записи в журнале отмены повреждены и отложены "
      "в сторону.\r\n"
      "%s\r\n"
      "\r\n"
      "Записи сохранены в папке:\r\n"
      "\"%s\""}},
    {kMsgPictureOther, {"Other", "Другая"}},
    {kMsgPictureFileIcon, {"File icon", "Значок файла"}},
    {kMsgPictureOtherFileIcon, {"Other file icon", "Другой значок файла"}},
    {kMsgPictureFrontCover, {"Front cover", "Лицевая обложка"}},
    {kMsgPictureBackCover, {"Back cover", "Задняя обложка"}},
    {kMsgPictureLeaflet, {"Leaflet page", "Страница буклета"}},
    {kMsgPictureMedia, {"Media", "Носитель"}},
    {kMsgPictureLeadArtist, {"Lead artist", "Ведущий исполнитель"}},
    {kMsgPictureConductor, {"Conductor", "Дирижер"}},
    {kMsgPictureBand, {"Band", "Группа"}},
    {kMsgPictureLyricist, {"Lyricist", "Автор текста"}},
    {kMsgPictureLocation, {"Recording location", "Место записи"}},
    {kMsgPictureDuringRecording, {"During recording", "Во время записи"}},
    {kMsgPictureDuringPerformance, {"During performance", "Во время выступления"}},
    {kMsgPictureScreenCapture, {"Screen capture", "Кадр из видео"}},
    {kMsgPictureFish, {"A bright coloured fish", "Яркая цветная рыба"}},
    {kMsgPictureIllustration, {"Illustration", "Иллюстрация"}},
    {kMsgPictureBandLogo, {"Band logo", "Логотип группы"}},
    {kMsgPicturePublisherLogo, {"Publisher logo", "Логотип издателя"}},
    {kMsgPictureKilobytes, {"%u KB", "%u КБ"}},
    {kMsgPictureMegabytes, {"%u.%u MB", "%u,%u МБ"}},
    {kMsgPicturePosition, {"%d of %d: %s", "%d из %d: %s"}},
    {kMsgPictureFilesWithCover, {"%d of %d files have a cover", "Обложка есть у файлов: %d из %d"}},
    {kMsgPictureNone, {"No picture", "Нет картинки"}},
    {kMsgPictureUnreadable, {"Unreadable picture", "Нечитаемая картинка"}},
    {kMsgPictureTooLargeToShow, {"Too large to show", "Слишком велика для показа"}},
    {kMsgPictureRemoved, {"Picture removed", "Картинка удалена"}},
    {kMsgPicturesRemoved, {"All pictures removed", "Все картинки удалены"}},
    {kMsgPictureAdd, {"Add...", "Добавить..."}},
    {kMsgPictureReplace, {"Replace...", "Заменить..."}},
    {kMsgPictureRemoveShown, {"Remove this picture", "Удалить эту картинку"}},
    {kMsgPictureRemoveAll, {"Remove all pictures", "Удалить все картинки"}},
    {kMsgTipPictureDrop,
     {"Drop a JPEG or PNG picture here to make it the front cover of the selected files.",
      "Перетащите сюда картинку JPEG или PNG, чтобы она стала обложкой выбранных файлов."}},
    {kMsgPictureOpenTitle, {"Choose the front cover", "Выбор обложки"}},
    {kMsgPictureOpenFilter,
     {"JPEG and PNG pictures (*.jpg, *.jpeg, *.png)|*.jpg;*.jpeg;*.png|All files (*.*)|*.*",
      "Картинки JPEG и PNG (*.jpg, *.jpeg, *.png)|*.jpg;*.jpeg;*.png|Все файлы (*.*)|*.*"}},
    {kMsgPictureExportTitle, {"Export picture", "Экспорт картинки"}},
    {kMsgPictureExportFilter, {"%s picture (*%s)", "Картинка %s (*%s)"}},
    {kMsgPictureReadFailed,
     {"Cannot read the picture:\r\n"
      "\"%s\"\r\n"
      "%s",
      "Не удается прочитать картинку:\r\n"
      "\"%s\"\r\n"
      "%s"}},
    {kMsgPictureNotImage,
     {"Not a JPEG or PNG picture:\r\n"
      "\"%s\"",
      "Это не картинка JPEG или PNG:\r\n"
      "\"%s\""}},
    {kMsgPictureTooLarge,
     {"The picture is larger than 20 MB:\r\n"
      "\"%s\"",
      "Картинка больше 20 МБ:\r\n"
      "\"%s\""}},
    {kMsgPictureExportFailed,
     {"Cannot save the picture:\r\n"
      "\"%s\"\r\n"
      "%s",
      "Не удается сохранить картинку:\r\n"
      "\"%s\"\r\n"
      "%s"}},
    {kMsgPictureNameRefused,
     {"Windows does not accept this file name:\r\n"
      "\"%s\"",
      "Windows не принимает такое имя файла:\r\n"
      "\"%s\""}},
    {kMsgDiskFull,
     {"The disk is full: there is not enough free space on it for the file.",
      "Диск заполнен: для файла на нём не хватает свободного места."}},
    {kMsgUndoOffOtherCopy,
     {"Another copy of Velmora is running and keeps the undo journal, so this copy works "
      "without undo: this change cannot be undone.\r\n\r\nMake the change anyway?",
      "Запущена другая копия Velmora, и журнал отмены у неё, поэтому эта копия работает без "
      "отмены: это изменение нельзя будет отменить.\r\n\r\nВсё равно выполнить его?"}},
    {kMsgPlaybackFolderLinked,
     {"Playback is unavailable: the folder for the playback libraries is a link to another "
      "place, and Velmora neither writes nor loads libraries through a link:\r\n\"%s\"",
      "Воспроизведение недоступно: папка для библиотек воспроизведения является ссылкой на "
      "другое место, а Velmora не записывает и не загружает библиотеки через ссылку:\r\n\"%s\""}},
    {kMsgKeepMark, {"<keep>", "<оставить>"}},
};

constexpr bool TableFollowsEnum() {
    for (int i = 0; i < kMsgCount; ++i) {
        if (kMessages[i].id != i) return false;
    }
    return true;
}

static_assert(sizeof(kMessages) / sizeof(kMessages[0]) == kMsgCount,
              "one message pair per MessageId");
static_assert(TableFollowsEnum(), "message pairs out of the MessageId order");

const LangPair kNoMessage = {"", ""};

// Process-wide, like the rest of the shell's state: read on every text lookup, written only
// when the settings are loaded and when the user switches language.
int g_languageIndex = kLanguageEnglish;

// Resource numbers are WORD-sized (MAKEINTRESOURCE).
const int kResourceNumberMask = 0xFFFF;

}  // namespace

int LanguageIndex() { return g_languageIndex; }

void SetLanguageIndex(int index) {
    // A damaged stored setting must not index past the pair.
    g_languageIndex = index == kLanguageRussian ? kLanguageRussian : kLanguageEnglish;
}

const LangPair& MsgPair(MessageId id) {
    if (id < 0 || id >= kMsgCount) return kNoMessage;
    return kMessages[id].pair;
}

const char* Msg(MessageId id) {
    const LangPair& pair = MsgPair(id);
    return g_languageIndex == kLanguageRussian ? pair.russian : pair.english;
}

int ResourceNumber(int base) {
    return (g_languageIndex * kLanguageResourceStep + base) & kResourceNumberMask;
}

int FormatInto(char* out, size_t cap, const char* format, ...) {
    char formatted[kFormattedSize];
    va_list args;
    va_start(args, format);
    const int wanted = vsnprintf(formatted, sizeof formatted, format, args);
    va_end(args);
    if (wanted < 0) formatted[0] = 0;
    return (int)CopyUtf8(out, cap, formatted);
}
