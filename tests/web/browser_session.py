"""A headless Debian chromium driven by selenium for the browser tests; None when the
packages are missing (the tests then say "browser-test: SKIPPED")."""
import os
import shutil
import tempfile


def start_browser(width=1400, height=1000):
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError:
        return None, "python3-selenium is not installed"
    binary = shutil.which("chromium")
    driver = shutil.which("chromedriver")
    if not binary or not driver:
        return None, "chromium or chromium-driver is not installed"
    profile = tempfile.mkdtemp(prefix="qvhost-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = binary
    for flag in ("--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 f"--user-data-dir={profile}", f"--window-size={width},{height}"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # chromium's sandbox refuses to run as root
    browser = webdriver.Chrome(service=Service(executable_path=driver), options=options)
    browser._qvhost_profile = profile
    return browser, ""


def stop_browser(browser):
    profile = getattr(browser, "_qvhost_profile", None)
    try:
        browser.quit()
    finally:
        if profile:
            shutil.rmtree(profile, ignore_errors=True)
