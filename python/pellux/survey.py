# SPDX-License-Identifier: BSD-2-Clause
"""python3 -m pellux.survey: the tool's JSON Lines or CSV for a collection,
identified on a Dask cluster (``--help`` for its options).

Imported, this module stands for :func:`pellux.survey`: importing a
submodule binds its name in the package, so ``pellux.survey`` stays
callable as the function after ``import pellux.survey`` too, and the
survey's names are here as well.
"""

from __future__ import annotations

import sys
import types
from typing import Any

from ._survey import (DEFAULT_BATCH, DEFAULT_RETRIES, identify_batch, local_cluster, survey, survey_records,
                      to_frame)
from ._survey_command import main


class _CallableModule(types.ModuleType):
    def __call__(self, *args: Any, **kwargs: Any) -> Any:
        return survey(*args, **kwargs)


if __name__ == "__main__":
    sys.exit(main())
else:
    sys.modules[__name__].__class__ = _CallableModule

__all__ = ["DEFAULT_BATCH", "DEFAULT_RETRIES", "identify_batch", "local_cluster", "main", "survey",
           "survey_records", "to_frame"]
