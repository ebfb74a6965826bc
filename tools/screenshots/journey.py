"""A fixed journey through the app's screens against the sandbox exchange, in the desktop window on
the X display in DISPLAY, one PNG per screen read back from the display as a person sees it:
tools/screenshots/journey.py OUT_DIR (scripts/screenshots, which starts a virtual display).
"""
import os
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, ROOT)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from driver import App  # noqa: E402
from sandbox.runner import Sandbox  # noqa: E402

KEY = "QLA-FULL-7K2M-9XPT"  # alice: every right
PIN = "2468"
# Web views draw after their page has loaded in the browser processes; give them a moment.
WEB_PAUSE_S = 2.5


def main(out):
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="quenlio-shots-") as state:
        sandbox = Sandbox(state, {"exchange": 0, "short": 0, "site": 0})
        sandbox.start()
        try:
            # The display the layouts were drawn for, at two pixels per unit.
            with App(
                sandbox.info(),
                window=True,
                data_dir=os.path.join(state, "data"),
                display="320x480",
                extra_args=["--scale", "2"],
            ) as app:
                walk(app, out)
        finally:
            sandbox.stop()


def walk(app, out):
    shots = iter(range(1, 100))

    def shot(name, pause=0.3):
        app.settle()
        time.sleep(pause)
        path = os.path.join(out, f"{next(shots):02d}-{name}.png")
        app.screenshot(path)
        print(path)

    shot("activation")
    app.type("scanAPIText", KEY)
    app.tap("scanAPIPair")
    app.settle()
    app.type("savePasswordPass", PIN)
    app.type("savePasswordPass_", PIN)
    shot("pin-setup")
    app.tap("savePasswordNow")
    app.settle()
    app.type("buyAmount", "0.25")
    shot("buy")

    app.tap("buyNow")
    shot("buy-order-alert")
    app.choose(0)
    shot("orders")

    app.tap("depthLink")
    shot("depth")
    app.tap("historyLink")
    shot("history")

    app.tap("withdrawLink")
    app.tap("transferInLink")
    shot("receive", pause=WEB_PAUSE_S)
    app.tap("withdrawMyAddressBox")
    shot("receive-qr-window", pause=WEB_PAUSE_S)
    app.tap("qrCloser")

    app.tap("voucherLink")
    app.type("voucherAmountBTC", "0.001")
    app.tap("voucherNowBTC")
    shot("voucher-alert")
    app.choose(0)  # View QR
    shot("voucher-qr-window", pause=WEB_PAUSE_S)
    app.tap("qrCloser")

    app.tap("merchantLink")
    app.tap("createMerchantLink")
    app.type("createMId", "Coffee beans")
    app.type("createMAmount", "0.02")
    shot("invoice")

    app.tap("flagUser")
    shot("wallet-list")
    app.tap("currencyTable", row=2)  # EUR: the change closes the list and reloads in euros
    shot("buy-in-euros")
    app.tap("liveLink")
    shot("live", pause=WEB_PAUSE_S)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "screenshots")
