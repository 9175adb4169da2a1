®MD+¯Text written with Signature.
Text written with Signature.
