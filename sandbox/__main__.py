"""python3 -m sandbox [--exchange-port N] [--short-port N] [--site-port N] [--state DIR]
[--ready-file PATH] [--lifetime SECONDS]: starts the exchange, the short-address service and the
publisher's site on 127.0.0.1 and runs until Ctrl-C or SIGTERM."""

import argparse
import os
import signal
import sys
import threading

from .runner import DEFAULT_PORTS, Sandbox

DEFAULT_STATE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "state")


def parse_args(argv):
    parser = argparse.ArgumentParser(
        prog="python3 -m sandbox",
        description="Runs the exchange API, the short-address service and the publisher's site "
        "on 127.0.0.1 until Ctrl-C.",
    )
    parser.add_argument(
        "--exchange-port",
        type=int,
        default=DEFAULT_PORTS["exchange"],
        help="HTTPS port of the exchange API and the control endpoint (0: any free port)",
    )
    parser.add_argument(
        "--short-port",
        type=int,
        default=DEFAULT_PORTS["short"],
        help="HTTPS port of the short-address service (0: any free port)",
    )
    parser.add_argument(
        "--site-port",
        type=int,
        default=DEFAULT_PORTS["site"],
        help="HTTP port of the publisher's site (0: any free port)",
    )
    parser.add_argument(
        "--state", default=DEFAULT_STATE, help="folder for the certificates and sandbox.json"
    )
    parser.add_argument(
        "--ready-file", help="write the addresses and seeded data here once listening"
    )
    parser.add_argument(
        "--lifetime",
        type=float,
        default=0,
        help="stop by itself after this many seconds (0: run until stopped)",
    )
    return parser.parse_args(argv)


def print_summary(info):
    print(f"Exchange API   {info['exchange']}  (control: {info['control']})")
    print(f"Short address  {info['shortAddress']}")
    print(f"Site           {info['site']}  (live page {info['live']}?currency=USD)")
    print(f"CA file        {info['caFile']}")
    print(
        f"App flags      --exchange {info['exchange']} --site {info['site']} "
        f"--short-address-host {info['shortAddressHost']} --ca-file {info['caFile']}"
    )
    print("Activation keys:")
    for label, key in info["activationKeys"].items():
        rights = ", ".join(key["rights"]) or "no rights"
        print(f"  {key['key']}  {label:<8} {key['login']:<6} {rights}")
    print("Accounts:")
    for login, account in info["accounts"].items():
        wallets = ", ".join(f"{code} {value}" for code, value in account["wallets"].items())
        print(f"  {login:<6} {account['address']}  {wallets}")
    print("Short names:   " + ", ".join(info["shortNames"]))
    print(
        "Vouchers:      "
        + ", ".join(f"{v['code']} ({v['amount']} {v['currency']})" for v in info["vouchers"])
    )
    print("Private keys:")
    for key in info["privateKeys"]:
        print(f"  {key['key']}  {key['amount']} BTC")
    print("Invoices:")
    for invoice in info["invoices"]:
        amount = f"{invoice['amount']} {invoice['currency']}"
        paid = "  (paid)" if invoice["paid"] else ""
        print(f"  {invoice['id']}  {amount}  {invoice['description']}{paid}")
    print(f"All of it as JSON in {os.path.join(info['stateDir'], 'sandbox.json')}")


def main(argv=None):
    args = parse_args(argv)
    sandbox = Sandbox(
        args.state,
        {"exchange": args.exchange_port, "short": args.short_port, "site": args.site_port},
    )
    try:
        sandbox.start()
    except OSError as error:
        print(f"sandbox: cannot listen: {error}", file=sys.stderr)
        return 1
    stop = threading.Event()
    for signum in (signal.SIGINT, signal.SIGTERM):  # Ctrl-C, or a test harness ending the run
        signal.signal(signum, lambda *_: stop.set())
    print_summary(sandbox.info())
    print("Press Ctrl-C to stop.", flush=True)
    if args.ready_file:
        sandbox.write_ready_file(args.ready_file)
    stop.wait(args.lifetime or None)
    sandbox.stop()
    if args.ready_file and os.path.exists(args.ready_file):
        os.remove(args.ready_file)
    print("Sandbox stopped.", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
