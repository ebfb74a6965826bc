"""Checks of a signed call, in the order an exchange makes them: key, signature, nonce, right."""

import base64
import hashlib
import hmac

from .call import ApiError


def authenticate(world, request, fields):
    """The API key whose secret signed exactly this body with a fresh nonce; raises ApiError."""
    key_text = request.headers.get("Rest-Key", "")
    api = world.api_keys.get(key_text) if key_text else None
    if api is None:
        raise ApiError("Invalid API key")
    signature = request.headers.get("Rest-Sign", "").encode("latin-1", "replace")
    expected = base64.b64encode(hmac.new(api.secret, request.body, hashlib.sha512).digest())
    if not hmac.compare_digest(expected, signature):
        raise ApiError("Invalid signature")
    nonce = fields.get("nonce", "")
    if not (nonce.isascii() and nonce.isdigit()):
        raise ApiError("Missing or invalid nonce")
    if int(nonce) <= api.last_nonce:
        raise ApiError("Nonce must be greater than the last one used with this key")
    api.last_nonce = int(nonce)
    return api


def require_right(api, any_of):
    """Refuses unless the key holds one of the rights named."""
    if any_of and not any(right in api.rights for right in any_of):
        raise ApiError(f"This API key lacks the right: {' or '.join(any_of)}")
