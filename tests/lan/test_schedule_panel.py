#!/usr/bin/env python3
"""The schedule folder of the main window on a real X server with a window manager (openbox), driven by
the mouse as a user: its caption opens the month grid with today selected (the main window widens to
316 pixels), the down arrow moves to the next month, where the day with a reminder is marked, a click
on a day selects it and shows it in the date line, and "今日" comes back to today. A double click on a
day writes its note in the note editor, "新增提醒" makes a reminder in the reminder editor and "修改提醒"
edits it, "全部记事" lists both and deletes them, and the day's context menu writes and deletes a note;
"批量增加" adds a reminder to three Mondays, which the list shows; the settings file follows each step.
A reminder set a little ahead fires with its notice and is listed again after a restart.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import calendar
import datetime
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import gbk  # noqa: E402
from test_chat_window import MAIN_TITLE, Desktop, x_server  # noqa: E402

SELECTED = (216, 216, 0)       # the grid's selected cell
NOTE_HEAD = (245, 226, 187)    # the note box's "今日安排记事" cell
REMINDER_DAY = (255, 255, 210)  # a day with reminders
BUTTON_FRAME = (143, 184, 229)  # the frame of the panel's buttons
SCHEDULE_WIDTH = 316


class Shot:
    """The pixels of a screenshot, read once."""

    def __init__(self, path):
        data = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True, check=True,
                              timeout=30).stdout
        fields = data.split(maxsplit=4)
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = fields[4]

    def pixel(self, x, y):
        at = 3 * (y * self.width + x)
        return tuple(self.pixels[at:at + 3])

    def box_of(self, colour, area):
        """The bounding box (left, top, right, bottom) of the colour's pixels in the area, None if none."""
        x0, y0, w, h = area
        found = [(x, y) for y in range(y0, y0 + h) for x in range(x0, x0 + w) if self.pixel(x, y) == colour]
        if not found:
            return None
        xs, ys = [p[0] for p in found], [p[1] for p in found]
        return min(xs), min(ys), max(xs), max(ys)


def settings_file(note_day, reminder_day):
    note = (b'<Item Att="' + note_day.strftime("%Y%m%d").encode() + b'">' + gbk("交周报\r\n下午开会")
            + b"</Item>")
    reminder = (b'<Item Att="' + reminder_day.strftime("%Y%m%d").encode() + b'##12:00:00">'
                + gbk("1#~$#月初例会#~$#0#~$##~$##~$#2") + b"</Item>")
    return (b'<?xml version="1.0" encoding="gb2312" ?><TovikConfig>\r\n<PLAN_STR>\r\n' + note
            + b"\r\n</PLAN_STR>\r\n<CLOCK_STR>\r\n" + reminder + b"\r\n</CLOCK_STR>\r\n</TovikConfig>\r\n")


def open_schedule_folder(test, desk):
    """Opens the folder of the program's main window from its caption; the main window, its place, the
    panel's top left and the first screenshot."""
    main = desk.wait_visible(MAIN_TITLE, 20)
    time.sleep(1)
    x, y, w, h = desk.geometry(main)
    test.assertLess(w, SCHEDULE_WIDTH)
    # The schedule folder's caption is the last one at the bottom of the folder bar.
    desk.click(main, w // 2, h - 10)
    window = netlab.wait_until(lambda: desk.geometry(main)[2] == SCHEDULE_WIDTH and desk.geometry(main),
                               10, "the main window widened for the schedule folder")

    def drawn():
        time.sleep(0.8)
        shot = Shot(desk.shot("schedule-open"))
        return shot.box_of(NOTE_HEAD, window) and shot

    opened = netlab.wait_until(drawn, 10, "the schedule panel drawn")
    note_head = opened.box_of(NOTE_HEAD, window)
    # The panel's controls lie at fixed places from the note box (72, 23 in the panel).
    return main, window, (note_head[0] - 73, note_head[1] - 24), opened


def button_row_top(shot, x, panel_y):
    """The top of the button row below the grid, whose height follows the month's notes."""
    for y in range(panel_y + 120, shot.height):
        if shot.pixel(x, y) == BUTTON_FRAME:
            return y
    raise AssertionError("no button row below the grid")


EMPTY_SETTINGS = b'<?xml version="1.0" encoding="gb2312" ?><TovikConfig>\r\n</TovikConfig>\r\n'
DONE_TEXT = (0, 128, 128)      # a done reminder's row


def start_tovik(lan, display, settings, host=None):
    """Tovik on host a of the simulated LAN with that settings file (written when given); the process,
    the file's path and the host."""
    a = host or lan.add_host("a")
    data = os.path.join(a.home, ".local", "share", "tovik")
    os.makedirs(data, exist_ok=True)
    path = os.path.join(data, "TovikCfg.xml")
    if settings is not None:
        with open(path, "wb") as out:
            out.write(settings)
    return a.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display}), path, a


def stored(path, text):
    """Whether the settings file holds the text."""
    with open(path, "rb") as file:
        return gbk(text) in file.read()


def click_at(desk, point, button="1", repeat=1):
    """A click of the button at a point of the screen."""
    desk.run("mousemove", str(point[0]), str(point[1]))
    time.sleep(0.2)
    desk.run("click", "--repeat", str(repeat), "--delay", "80", button)


def column_of(day):
    """The grid's column of a date: 0 Sunday .. 6 Saturday."""
    return (day.weekday() + 1) % 7


class SchedulePanelOnTheDesktop(unittest.TestCase):
    def test_open_the_folder_move_a_month_select_a_day_and_come_back_to_today(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            today = datetime.date.today()
            next_first = (today.replace(day=1) + datetime.timedelta(days=32)).replace(day=1)
            program, _, _ = start_tovik(lan, display, settings_file(today, next_first))
            _, window, (panel_x, panel_y), opened = open_schedule_folder(self, desk)
            x, y, w, h = window
            note_head = opened.box_of(NOTE_HEAD, window)

            def look(name):
                time.sleep(0.8)
                return Shot(desk.shot(name))

            selected = opened.box_of(SELECTED, window)
            self.assertIsNotNone(selected, "today selected in the grid")
            pitch = (w - 2) / 7
            self.assertEqual(int((selected[0] + selected[2]) / 2 - panel_x) // int(pitch), column_of(today))

            # The down arrow beside the month selector: the next month, with the day of the same number
            # (or its last day) selected and its first day marked for its reminder.
            click_at(desk, (panel_x + 62, panel_y + 38))
            days = calendar.monthrange(next_first.year, next_first.month)[1]
            shown = next_first.replace(day=min(today.day, days))
            moved = look("schedule-next-month")
            selected = moved.box_of(SELECTED, window)
            self.assertIsNotNone(selected)
            self.assertEqual(int((selected[0] + selected[2]) / 2 - panel_x) // int(pitch), column_of(shown))
            if shown.day != 1:
                self.assertIsNotNone(moved.box_of(REMINDER_DAY, window), "the reminder's day marked")
            date_line = (note_head[0], panel_y + 2, w - 80, 20)

            # A click on the day beside the selected one selects it and shows it in the date line.
            step = 1 if column_of(shown) < 6 and shown.day < days else -1
            centre_x = int((selected[0] + selected[2]) / 2 + step * pitch)
            centre_y = int((selected[1] + selected[3]) / 2)
            click_at(desk, (centre_x, centre_y))
            clicked = look("schedule-day-clicked")
            now_selected = clicked.box_of(SELECTED, window)
            self.assertIsNotNone(now_selected)
            self.assertAlmostEqual((now_selected[0] + now_selected[2]) / 2, centre_x, delta=pitch / 3)
            before = [moved.pixel(px, py) for px in range(date_line[0], date_line[0] + date_line[2])
                      for py in range(date_line[1], date_line[1] + date_line[3])]
            after = [clicked.pixel(px, py) for px in range(date_line[0], date_line[0] + date_line[2])
                     for py in range(date_line[1], date_line[1] + date_line[3])]
            self.assertNotEqual(before, after, "the date line names the clicked day")

            # "今日" brings today's month and day back.
            click_at(desk, (panel_x + 37, panel_y + 52))
            back = look("schedule-today")
            self.assertEqual(back.box_of(SELECTED, window), opened.box_of(SELECTED, window))
            self.assertTrue(program.running(), program.errors())

    def test_a_note_and_a_reminder_made_edited_listed_and_deleted_by_mouse(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            program, settings, _ = start_tovik(lan, display, EMPTY_SETTINGS)
            _, window, (panel_x, panel_y), opened = open_schedule_folder(self, desk)
            w = window[2]
            today = opened.box_of(SELECTED, window)
            today_centre = (today[0] + today[2]) // 2, (today[1] + today[3]) // 2

            def press_ok(title):
                """The editor's "确定", at the bottom right of its client area."""
                editor = desk.wait_visible(title, 10)
                _, _, ew, eh = desk.geometry(editor)
                desk.click(editor, ew - 138, eh - 23)
                netlab.wait_until(lambda: not desk.visible(title), 10, "the editor to close")

            def answer_yes_over(window):
                """The program's question box, which comes up over the window, answered with its default Yes."""
                netlab.wait_until(lambda: desk.run("getactivewindow").strip() not in ("", window), 10,
                                  "the question over the window")
                desk.run("key", "--clearmodifiers", "Return")

            # A double click on today opens its note in the note editor; the typed note is stored.
            click_at(desk, today_centre, repeat=2)
            desk.wait_visible("日程安排与记事", 10)
            desk.run("type", "--delay", "30", "meeting at 3")
            desk.shot("schedule-note-editor")
            press_ok("日程安排与记事")
            netlab.wait_until(lambda: stored(settings, "meeting at 3"), 10, "the note in the settings file")

            # "新增提醒" opens the reminder editor for the selected day; its prompt text is stored.
            time.sleep(0.8)
            top = button_row_top(Shot(desk.shot("schedule-note-made")), panel_x + w - 133, panel_y)
            buttons_y, first_row_y = top + 8, top + 47
            click_at(desk, (panel_x + w - 133, buttons_y))
            editor = desk.wait_visible("日程提醒", 10)
            desk.click(editor, 220, 147)  # the prompt text's edit
            desk.run("type", "--delay", "30", "call back")
            desk.shot("schedule-reminder-editor")
            press_ok("日程提醒")
            netlab.wait_until(lambda: stored(settings, "call back"), 10, "the reminder in the settings file")
            desk.shot("schedule-note-and-reminder")

            # The reminder's row selected and "修改提醒": its editor takes a new prompt text.
            click_at(desk, (panel_x + 40, first_row_y))
            click_at(desk, (panel_x + w - 80, buttons_y))
            editor = desk.wait_visible("日程提醒", 10)
            desk.click(editor, 220, 147)
            desk.run("key", "--clearmodifiers", "ctrl+a")
            desk.run("type", "--delay", "30", "call again")
            press_ok("日程提醒")
            netlab.wait_until(lambda: stored(settings, "call again") and not stored(settings, "call back"), 10,
                              "the edited reminder")

            # "全部记事" lists the month's note and reminder; each is deleted there, answered with Yes.
            click_at(desk, (panel_x + 37, panel_y + 70))
            listing = desk.wait_visible("记事与提醒", 10)
            time.sleep(0.8)
            desk.shot("schedule-list")
            desk.click(listing, 55, 342)  # the first reminder
            desk.click(listing, 248, 496)  # "删除选择的提醒"
            answer_yes_over(listing)
            netlab.wait_until(lambda: not stored(settings, "call again"), 10,
                              "the reminder gone from the settings file")
            desk.click(listing, 55, 105)  # the first note
            desk.click(listing, 248, 253)  # "删除选择的记事"
            answer_yes_over(listing)
            netlab.wait_until(lambda: not stored(settings, "meeting at 3"), 10,
                              "the note gone from the settings file")
            desk.click(listing, 447, 537)  # "关闭"
            netlab.wait_until(lambda: not desk.visible("记事与提醒"), 10, "the list to close")

            # The day's menu: "新增/修改记事内容" writes a note; "删除记事内容", answered with Yes, deletes it.
            click_at(desk, today_centre, button="3")
            time.sleep(0.5)
            desk.run("key", "--clearmodifiers", "Down", "Return")
            desk.wait_visible("日程安排与记事", 10)
            desk.run("type", "--delay", "30", "menu note")
            press_ok("日程安排与记事")
            netlab.wait_until(lambda: stored(settings, "menu note"), 10, "the menu's note in the settings file")
            click_at(desk, today_centre, button="3")
            time.sleep(0.5)
            desk.run("key", "--clearmodifiers", "Down", "Down", "Return")
            desk.wait_visible("提示", 10)
            desk.shot("schedule-delete-note-question")
            desk.run("key", "--clearmodifiers", "Return")
            netlab.wait_until(lambda: not stored(settings, "menu note"), 10, "the note gone from the settings file")
            self.assertTrue(program.running(), program.errors())

    def test_a_batch_of_reminders_made_in_the_batch_editor_and_seen_in_the_list(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        next_first = (datetime.date.today().replace(day=1) + datetime.timedelta(days=32)).replace(day=1)
        mondays = [next_first + datetime.timedelta(days=n) for n in range(21)
                   if (next_first + datetime.timedelta(days=n)).weekday() == 0]
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            program, settings, _ = start_tovik(lan, display, EMPTY_SETTINGS)
            _, window, (panel_x, panel_y), opened = open_schedule_folder(self, desk)
            top = button_row_top(opened, panel_x + window[2] - 133, panel_y)
            click_at(desk, (panel_x + 80, top + 8))  # "批量增加"
            editor = desk.wait_visible("日程安排与提醒", 10)
            time.sleep(0.8)

            def choose(list_x, item_y):
                """An item of a drop-down list, picked from its opened list."""
                desk.click(editor, list_x, 21)
                time.sleep(0.5)
                desk.click(editor, list_x - 20, item_y)
                time.sleep(0.3)

            def retype(x, y, text):
                desk.click(editor, x, y)
                desk.run("key", "--clearmodifiers", "ctrl+a")
                desk.run("type", "--delay", "30", text)

            choose(150, 44)   # category "提醒"
            choose(340, 154)  # mode "每星期"
            retype(311, 78, "1")  # Mondays
            for y, day in ((106, 1), (134, 21)):  # from the 1st to the 21st of next month
                retype(110, y, str(next_first.year))
                retype(214, y, str(next_first.month))
                retype(311, y, str(day))
            desk.click(editor, 31, 375)  # "出现提示窗口"
            retype(261, 397, "batch call")
            desk.shot("schedule-batch-editor")
            _, _, ew, eh = desk.geometry(editor)
            desk.click(editor, ew - 138, eh - 23)  # "确定"
            netlab.wait_until(lambda: not desk.visible("日程安排与提醒"), 10, "the batch editor to close")
            keys = [monday.strftime("%Y%m%d##") for monday in mondays]
            netlab.wait_until(lambda: all(stored(settings, key) for key in keys)
                              and stored(settings, "1#~$#batch call#~$#0"),
                              10, "the three Mondays' reminders in the settings file")

            # Next month's list shows them: the first one listed is deleted from there.
            click_at(desk, (panel_x + 62, panel_y + 38))
            click_at(desk, (panel_x + 37, panel_y + 70))  # "全部记事"
            listing = desk.wait_visible("记事与提醒", 10)
            time.sleep(0.8)
            desk.shot("schedule-batch-list")
            desk.click(listing, 55, 342)  # the first reminder
            desk.click(listing, 248, 496)  # "删除选择的提醒"
            netlab.wait_until(lambda: desk.run("getactivewindow").strip() not in ("", listing), 10,
                              "the question over the list")
            desk.run("key", "--clearmodifiers", "Return")
            netlab.wait_until(lambda: not stored(settings, keys[0]), 10, "the first Monday's reminder deleted")
            self.assertTrue(all(stored(settings, key) for key in keys[1:]))
            self.assertTrue(program.running(), program.errors())

    def test_a_reminder_set_a_little_ahead_fires_and_stays_after_a_restart(self):
        ahead = datetime.datetime.now() + datetime.timedelta(seconds=45)
        if ahead.date() != datetime.date.today():
            self.skipTest("too close to midnight for a reminder later today")
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            program, settings, host = start_tovik(lan, display, EMPTY_SETTINGS)
            _, window, (panel_x, panel_y), opened = open_schedule_folder(self, desk)
            top = button_row_top(opened, panel_x + window[2] - 133, panel_y)
            click_at(desk, (panel_x + window[2] - 133, top + 8))  # "新增提醒"
            editor = desk.wait_visible("日程提醒", 10)
            _, _, ew, eh = desk.geometry(editor)
            # Hour, minute and second chosen in their lists by typing, as a user picks from a long list.
            for x, value in ((60, ahead.hour), (180, ahead.minute), (295, ahead.second)):
                desk.click(editor, x, 50)
                time.sleep(0.3)
                desk.run("type", "--delay", "50", "%02d" % value)
                desk.run("key", "--clearmodifiers", "Return")
                time.sleep(0.3)
            desk.click(editor, 220, 147)  # the prompt text's edit
            desk.run("type", "--delay", "30", "ring ring")
            desk.shot("schedule-reminder-ahead")
            desk.click(editor, ew - 138, eh - 23)  # "确定"
            key = ahead.strftime("%Y%m%d##%H:%M:%S")
            netlab.wait_until(lambda: stored(settings, key) and stored(settings, "ring ring#~$#0#~$##~$##~$#2"),
                              10, "the pending reminder in the settings file")

            # It fires within the 5-second check after its time: stored as done, its notice shown.
            netlab.wait_until(lambda: stored(settings, "ring ring#~$#0#~$##~$##~$#3"), 90, "the reminder fired")
            fired = netlab.wait_until(lambda: (lambda shot: shot.box_of((0, 0, 0), (1110, 780, 170, 120)) is None
                                               and shot)(Shot(desk.shot("schedule-reminder-fired"))),
                                      10, "the notice at the bottom right of the screen")
            self.assertIsNotNone(fired)

            # After a restart the folder lists it, done.
            program.stop()
            program, _, _ = start_tovik(lan, display, None, host)
            _, window, (panel_x, panel_y), opened = open_schedule_folder(self, desk)
            self.assertIsNotNone(opened.box_of(DONE_TEXT, window), "the done reminder listed")
            self.assertTrue(program.running(), program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
