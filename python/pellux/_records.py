# SPDX-License-Identifier: BSD-2-Clause
"""The records: one per file, with the fields of the tool's ``--json``
records, and their JSON Lines and CSV forms."""

from __future__ import annotations

from dataclasses import dataclass
from functools import lru_cache

from ._text import csv_escaped_path, csv_field, json_string

STATUSES = ("identified", "unrecognised", "empty", "special", "error")
CSV_HEADER = ("path,code,version,name,family,puid,status,error,catalogue_name,kind,mime,extensions,basis,"
              "evidence,warnings")


@dataclass(frozen=True)
class Basis:
    """Which step decided, with what the step names.

    ``step`` is ``"probe-order"``, ``"hint"``, ``"compound"``, ``"sibling"``,
    ``"foreign-signature"`` or ``"none"``. ``name`` is the recogniser's
    (``"CheckPng"``), the compound stream's (``"WordDocument"``) or the
    foreign signature's (``"gzip"``); ``position`` the 1-based place in the
    probe order; ``refinement`` what a compound stream's first bytes said;
    ``identifier`` the sibling library's identifier. Fields a step does not
    have are ``None``.

    >>> Basis("probe-order", "CheckPng", 73).text()
    'probe order 73: CheckPng'
    """

    step: str = "none"
    name: str | None = None
    position: int | None = None
    refinement: str | None = None
    identifier: int | None = None

    def __reduce__(self):
        # Field values only: records cross from the workers by the thousand.
        return (Basis, (self.step, self.name, self.position, self.refinement, self.identifier))

    def text(self) -> str:
        """The basis in one line, as the tool's CSV writes it."""
        if self.step == "hint":
            return f"hint: {self.name}"
        if self.step == "probe-order":
            return f"probe order {self.position}: {self.name}"
        if self.step == "compound":
            return f"compound stream {self.name}" + (f" ({self.refinement})" if self.refinement else "")
        if self.step == "sibling":
            return f"sibling identifier {self.identifier}"
        if self.step == "foreign-signature":
            return f"foreign signature: {self.name}"
        return "none"

    def json(self) -> str:
        out = '{"step":' + json_string(self.step)
        if self.name is not None:
            out += ',"name":' + json_string(self.name)
        if self.position is not None:
            out += f',"position":{self.position}'
        if self.refinement is not None:
            out += ',"refinement":' + json_string(self.refinement)
        if self.identifier is not None:
            out += f',"identifier":{self.identifier}'
        return out + "}"


NO_BASIS = Basis()


def _json_array(items: tuple[str, ...]) -> str:
    return "[" + ",".join(json_string(item) for item in items) + "]"


def _json_or_null(value: str | None) -> str:
    return "null" if value is None else json_string(value)


def _number_or_null(value: int | None) -> str:
    return "null" if value is None else str(value)


@dataclass(frozen=True)
class Result:
    """What the library says about one file (or block of bytes).

    The fields are those of the tool's ``--json`` records, with the same
    names and values: ``code`` and ``version`` are ``None`` where the
    record has ``null``; ``status`` is one of ``identified``,
    ``unrecognised``, ``empty``, ``special`` and ``error``; ``error`` holds
    the system's reason (``"No such file or directory"``) or, for
    ``special``, the kind of file (``"fifo (named pipe)"``), and is ``None``
    otherwise.

    >>> import pellux
    >>> r = pellux.identify("samples/png.png")
    >>> r.status, r.code, r.name, r.puid
    ('identified', 504, 'Portable Network Graphics (PNG)', ('fmt/11', 'fmt/12', 'fmt/13'))
    >>> r.basis.text()
    'probe order 73: CheckPng'
    """

    path: str
    code: int | None
    version: int | None
    name: str | None
    family: str | None
    catalogue_name: str | None
    kind: str | None
    mime: str | None
    extensions: tuple[str, ...]
    puid: tuple[str, ...]
    basis: Basis
    evidence: str
    warnings: tuple[str, ...]
    status: str
    error: str | None = None

    def __reduce__(self):
        return (Result, tuple(getattr(self, name) for name in _RESULT_FIELDS))

    @property
    def identified(self) -> bool:
        """Whether a format was recognised (``status == "identified"``)."""
        return self.status == "identified"

    def to_json(self) -> str:
        """The tool's JSON Lines record for this result, without the line end.

        >>> import pellux
        >>> print(pellux.identify("no/such/file").to_json())  # doctest: +ELLIPSIS
        {"path":"no/such/file","code":-1,"version":null,...,"status":"error","error":"No such file or directory"}
        """
        line = ('{"path":' + json_string(self.path)
                + ',"code":' + _number_or_null(self.code)
                + ',"version":' + _number_or_null(self.version)
                + ',"name":' + _json_or_null(self.name)
                + ',"family":' + _json_or_null(self.family)
                + ',"catalogue_name":' + _json_or_null(self.catalogue_name)
                + ',"kind":' + _json_or_null(self.kind)
                + ',"mime":' + _json_or_null(self.mime)
                + ',"extensions":' + _json_array(self.extensions)
                + ',"puid":' + _json_array(self.puid)
                + ',"basis":' + self.basis.json()
                + ',"evidence":' + json_string(self.evidence)
                + ',"warnings":' + _json_array(self.warnings)
                + ',"status":' + json_string(self.status))
        if self.error is not None:
            line += ',"error":' + json_string(self.error)
        return line + "}"

    def to_csv(self) -> str:
        """The tool's CSV row for this result (columns as ``CSV_HEADER``), without the line end."""
        fields = (
            csv_field(csv_escaped_path(self.path)),
            _number_or_empty(self.code),
            _number_or_empty(self.version),
            csv_field(self.name or ""),
            csv_field(self.family or ""),
            csv_field(";".join(self.puid)),
            self.status,
            csv_field(self.error or ""),
            csv_field(self.catalogue_name or ""),
            csv_field(self.kind or ""),
            csv_field(self.mime or ""),
            csv_field(";".join(self.extensions)),
            csv_field(self.basis.text()),
            self.evidence,
            csv_field(";".join(self.warnings)),
        )
        return ",".join(fields)


_RESULT_FIELDS = tuple(Result.__dataclass_fields__)


def _number_or_empty(value: int | None) -> str:
    return "" if value is None else str(value)


@dataclass(frozen=True)
class Description:
    """A row of the library's answer table: what an answer is called.

    ``puid`` lists the PRONOM identifiers, the main one first; ``sibling``
    is the sibling identifier a row describes (``None`` for most rows);
    ``catalogue_id`` and ``catalogue_name`` the format catalogue's entry
    (``None`` for none); ``exact`` is false where the code's row for any
    version stood in for the pair.

    >>> import pellux
    >>> pellux.describe(7, 1).name
    'WordPerfect 5.1-5.2 document'
    """

    code: int
    version: int
    name: str
    kind: str
    mime: str
    extensions: tuple[str, ...]
    puid: tuple[str, ...]
    catalogue_id: int | None
    catalogue_name: str | None
    sibling: int | None
    exact: bool


@dataclass(frozen=True)
class FormatEntry:
    """A format entry of the catalogue: its first string ID, display name,
    format code and version index texts (``"01"``, ``"0M"``)."""

    id: int
    code: int
    code_text: str
    version_text: str
    name: str


@dataclass(frozen=True)
class FamilyEntry:
    """A family entry of the catalogue: its first string ID, name and codes."""

    id: int
    name: str
    codes: tuple[int, ...]


@dataclass(frozen=True)
class Catalogue:
    """What the library can answer: the format catalogue's format and family
    entries, and every row of the answer table, each in the library's order.

    >>> import pellux
    >>> c = pellux.catalogue()
    >>> any(row.code == 504 for row in c.answers)
    True
    """

    formats: tuple[FormatEntry, ...]
    families: tuple[FamilyEntry, ...]
    answers: tuple[Description, ...]

    def family(self, code: int) -> str | None:
        """The names of the families that list code, joined by ``"; "``, or ``None``."""
        return _families_of(self.families, code)


@lru_cache(maxsize=1024)
def _families_of(families: tuple[FamilyEntry, ...], code: int) -> str | None:
    names = [f.name for f in families if code in f.codes]
    return "; ".join(names) if names else None
