"""Local stand-in for the services Quenlio talks to: the exchange API, the short-address service
and the publisher's site. Standard library only; start it with `python3 -m sandbox`."""
