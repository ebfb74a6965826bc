"""What an endpoint function gets, and the one way it refuses."""

from dataclasses import dataclass

from ..accounts import Account
from ..httpbase import Request
from ..world import ApiKey, World


class ApiError(Exception):
    """Refusal of a call; the message goes back to the client as the answer's `error`."""


@dataclass
class Call:
    world: World
    request: Request
    fields: dict
    base_url: str  # this exchange as the client reached it, e.g. https://127.0.0.1:8443
    key: ApiKey = None
    account: Account = None

    def field(self, name):
        """A form field's text; a missing field reads as the empty text."""
        return self.fields.get(name, "")
