#!/usr/bin/env python3
"""The Windows packages as a player gets them: the zip holds the game's folder; Salvek1.exe
carries its icon and version; the installer, run silently under Wine into a folder whose name
has a space and a letter beyond ASCII, puts the game there with a Start-menu entry, the game
plays from there, and the uninstaller leaves nothing behind.

  check_packages.py PACKAGE_DIR SALVEK1.EXE ICO VERSION

Runs in the prefix that WINEPREFIX names; exits 77 (skipped) where wine or Xvfb is missing."""

import glob
import os
import shutil
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import windows_e2e  # noqa: E402
from game_e2e import PICTURES, SKIPPED, VirtualDisplay, fail  # noqa: E402

FOLDER = "Zenk Spiel é"


def check_zip(package_dir, version):
    top = f"Zenk-{version}/"
    with zipfile.ZipFile(os.path.join(package_dir, f"Zenk-{version}-windows.zip")) as archive:
        names = sorted(name for name in archive.namelist() if name != top)
    expected = sorted(top + name for name in ["Salvek1.exe", "README.txt", *PICTURES])
    if names != expected:
        fail(f"the zip holds {names}, not {expected}")


def icon_images(ico):
    """The PNG images of an .ico file, as its directory lists them."""
    with open(ico, "rb") as file:
        data = file.read()
    count = int.from_bytes(data[4:6], "little")
    images = []
    for entry in range(count):
        at = 6 + 16 * entry
        size = int.from_bytes(data[at + 8:at + 12], "little")
        offset = int.from_bytes(data[at + 12:at + 16], "little")
        images.append(data[offset:offset + size])
    return images


def check_resources(exe, ico, version):
    with open(exe, "rb") as file:
        data = file.read()
    images = icon_images(ico)
    if not images or any(not image.startswith(b"\x89PNG") or image not in data for image in images):
        fail(f"{exe} does not carry the {len(images)} images of {ico}")
    # The version's strings are UTF-16, each value after its key.
    wanted = "ProductVersion\0".encode("utf-16-le")
    if wanted not in data or version.encode("utf-16-le") not in data:
        fail(f"{exe} carries no version {version}")


def wine(*command):
    subprocess.run(["wine", *command], check=True, stdout=subprocess.DEVNULL)
    # The uninstaller runs on from a copy of itself, so the run is over only with the server.
    subprocess.run(["wineserver", "-w"], check=True)


def start_menu_entries(prefix):
    return glob.glob(os.path.join(prefix, "drive_c", "users", "*", "AppData", "Roaming",
                                  "Microsoft", "Windows", "Start Menu", "Programs", "Zenk.lnk"))


def play_installed(exe):
    """The installed game finds its pictures in its folder and shows them; Escape ends it."""
    with VirtualDisplay() as display, windows_e2e.WineGame(exe, display) as game:
        game.window()
        game.first_picture()
        display.run("xdotool", "key", "Escape")
        game.expect_exit("Escape")


def check_installer(package_dir, version):
    prefix = os.environ["WINEPREFIX"]
    installed = os.path.join(prefix, "drive_c", FOLDER)
    shutil.rmtree(installed, ignore_errors=True)
    installer = os.path.join(package_dir, f"Zenk-{version}-setup.exe")
    # NSIS takes /D= last and unquoted; cmd passes the line on as it is.
    wine("cmd", "/c", f"{installer} /S /D=C:\\{FOLDER}")
    files = sorted(os.listdir(installed)) if os.path.isdir(installed) else []
    expected = sorted(["Salvek1.exe", "README.txt", "Uninstall.exe", *PICTURES])
    if files != expected:
        fail(f"the installer put {files} in C:\\{FOLDER}, not {expected}")
    if not start_menu_entries(prefix):
        fail("the installer made no Start-menu entry")
    play_installed(os.path.join(installed, "Salvek1.exe"))
    wine(f"C:\\{FOLDER}\\Uninstall.exe", "/S")
    if os.path.exists(installed):
        fail(f"after the uninstaller C:\\{FOLDER} still holds {os.listdir(installed)}")
    if start_menu_entries(prefix):
        fail("after the uninstaller the Start-menu entry is still there")
    with open(os.path.join(prefix, "user.reg"), encoding="utf-8", errors="replace") as registry:
        if "Uninstall\\\\Zenk]" in registry.read():
            fail("after the uninstaller Windows still lists the game")


def main():
    package_dir, exe, ico, version = sys.argv[1:5]
    check_zip(package_dir, version)
    check_resources(exe, ico, version)
    if any(shutil.which(tool) is None for tool in ("wine", "Xvfb", "xdotool", "xwd")):
        print("packages: the installer's run skipped, wine, Xvfb, xdotool or xwd missing")
        sys.exit(SKIPPED)
    os.environ.setdefault("WINEPREFIX", os.path.normpath(windows_e2e.PREFIX))
    os.environ.update(WINEDEBUG="-all", LANG="C.UTF-8")
    subprocess.run(["wineserver", "-w"], check=True)
    check_installer(package_dir, version)
    print(f"packages: zip, icon and version hold; installed into C:\\{FOLDER}, played, "
          "uninstalled without a trace")


if __name__ == "__main__":
    main()
